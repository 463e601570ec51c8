// Union, intersection and difference of a boolean fixture pair (the OFF
// files PAIR_{a,b}_SEGMENTS.off that our benchmarks write; the two UV
// spheres unless PAIR names another pair of bench/SolidFixtures.h) with the
// WebAssembly build of the Manifold library, one thread.
// Prints one line per operation: segments, operation, the median CPU time in
// milliseconds over the samples, and the result's triangle count.
//
//   node --no-liftoff --no-wasm-lazy-compilation bench_solids_manifold.mjs MODULE_DIR SEGMENTS [SAMPLES] [PAIR]
//
// The two flags compile the WebAssembly code once, before anything is
// timed (by default it is compiled again in tiers on threads of their own,
// counted in the process's time). MODULE_DIR is the folder the npm package
// was installed in (`npm install manifold-3d@3.5.4` there, outside the
// project: it is never part of the build). The OFF files must exist (our
// side of the comparison writes them first; bench/compare_solids.py runs it).
import {readFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const [moduleDir, segmentsText, samplesText, pairText] = process.argv.slice(2);
if (!moduleDir || !segmentsText) {
    console.error('usage: node --no-liftoff --no-wasm-lazy-compilation bench_solids_manifold.mjs MODULE_DIR SEGMENTS [SAMPLES] [PAIR]');
    process.exit(2);
}
const segments = Number(segmentsText);
const samples = Number(samplesText ?? 5);
const pair = pairText ?? 'sphere';

const entry = path.join(path.resolve(moduleDir), 'node_modules', 'manifold-3d', 'manifold.js');
const Module = (await import(pathToFileURL(entry).href)).default;
const wasm = await Module();
wasm.setup();
const {Manifold, Mesh} = wasm;

function readOff(file) {
    const words = readFileSync(file, 'utf8').split(/\s+/).filter((w) => w.length > 0);
    if (words[0] !== 'OFF') {
        throw new Error(`${file}: not an OFF file`);
    }
    let at = 1;
    const next = () => Number(words[at++]);
    const nv = next(), nf = next();
    next();
    const points = new Float32Array(nv * 3);
    for (let i = 0; i < nv * 3; ++i) {
        points[i] = next();
    }
    const tris = [];
    for (let f = 0; f < nf; ++f) {
        const k = next();
        const idx = [];
        for (let i = 0; i < k; ++i) {
            idx.push(next());
        }
        for (let i = 1; i + 1 < k; ++i) {
            tris.push(idx[0], idx[i], idx[i + 1]);
        }
    }
    return new Mesh({numProp: 3, vertProperties: points, triVerts: new Uint32Array(tris)});
}

// User and system time of the process: pinned to one core, the garbage
// collector's helper threads take their share of that core too.
function cpuMillis() {
    const u = process.cpuUsage();
    return (u.user + u.system) / 1000;
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}

const dir = path.join(tmpdir(), 'fennix_solid_fixtures');
const a = new Manifold(readOff(path.join(dir, `${pair}_a_${segments}.off`)));
const b = new Manifold(readOff(path.join(dir, `${pair}_b_${segments}.off`)));
if (a.status() !== 'NoError' && a.status() !== 0 || b.status() !== 'NoError' && b.status() !== 0) {
    console.error(`the fixtures are not manifold: ${a.status()} ${b.status()}`);
    process.exit(1);
}
const ops = [['union', (x, y) => x.add(y)], ['intersection', (x, y) => x.intersect(y)],
             ['difference', (x, y) => x.subtract(y)]];
function once(op) {
    const result = op(a, b);
    // Booleans are evaluated lazily: asking for the triangle count makes
    // the result.
    const tris = result.numTri();
    result.delete();
    return tris;
}
// The process's CPU time is counted in scheduler ticks on many kernels: each
// sample times a batch of operations long enough (about 0.2 s) for a tick to
// be small beside it, and gives the time per operation.
for (const [name, op] of ops) {
    const t0 = cpuMillis();
    once(op);
    const batch = Math.max(1, Math.ceil(200 / Math.max(cpuMillis() - t0, 0.01)));
    const times = [];
    let tris = 0;
    for (let r = 0; r < samples; ++r) {
        const t1 = cpuMillis();
        for (let i = 0; i < batch; ++i) {
            tris = once(op);
        }
        times.push((cpuMillis() - t1) / batch);
    }
    console.log(`${segments} ${name} ${median(times).toFixed(3)} ${tris}`);
}
