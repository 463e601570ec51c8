#!/usr/bin/env python3
"""The installed package is enough for a host program.

  install_package_test.py BUILD_DIR SOURCE_DIR WORK_DIR install
  install_package_test.py BUILD_DIR SOURCE_DIR WORK_DIR embed|headless
  install_package_test.py BUILD_DIR SOURCE_DIR WORK_DIR surface PART...

The modes share one installed prefix, WORK_DIR/prefix: `install` makes it,
and the others (CTest runs `install` first, as their fixture) build against
it side by side, each in a folder of its own below WORK_DIR.

install: `cmake --install` into the prefix, which must write nothing outside
it (its home folders are pointed into the test's folder and must stay
empty) and must carry the programs, versioned libraries, the CMake package
and a pkg-config file.

embed: the prefix holds exactly the headers the libraries' lists name
(<Library>.headers) and every project header they include; the embedding
example is configured with find_package(Fennix) and built against that
prefix alone, and every library the program needs is found where the
package put it.

surface: every class the installed headers of the libraries named by the
PARTs define and every function they declare is used by a generated program
(see public_surface.py: each public and protected member called, each
constructor forwarded to); the part README makes each C++ block of README.md
a program of its own. All are built against the prefix alone, and the build
fails on the first member a host cannot link. The suite names every library
and README in one run: one host project configured, the headers read by two
runs of clang side by side.

headless: the installed `fennix` runs from the prefix; then the headless
example is configured, built and run against the prefix on a machine
without the toolkit's development files (wx-config and wx's CMake package
hidden), once with find_package(Fennix COMPONENTS Engine), once with
find_package(Fennix) alone, and once through pkg-config.
"""
import concurrent.futures
import glob
import os
import re
import shutil
import stat
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "scripts")]
import faces  # noqa: E402
import public_surface  # noqa: E402


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, timeout=900, **kwargs)
    if result.returncode != 0:
        fail("%s exited %d\n%s\n%s" % (" ".join(command), result.returncode, result.stdout[-3000:],
                                       result.stderr[-3000:]))
    return result


def prefix_of(work):
    """The prefix the install mode makes and the other modes build against."""
    prefix = os.path.join(work, "prefix")
    if not os.path.isfile(os.path.join(prefix, "lib", "cmake", "Fennix", "FennixConfig.cmake")):
        fail("no package installed in %s (the test install.PackageInstallsIntoItsPrefixAlone makes it)" % prefix)
    return prefix


def expect_files(prefix, names):
    for name in names:
        if not os.path.exists(os.path.join(prefix, name)):
            fail("the package lacks %s" % name)


def header_lists(source):
    """{library: [headers]} of the libraries' lists, paths from the root."""
    lists = {}
    for listing in glob.glob(os.path.join(source, "*", "*.headers")) + \
            glob.glob(os.path.join(source, "*", "*", "*.headers")):
        lists[os.path.basename(listing)[:-len(".headers")]] = faces.listed_headers(source, listing)
    return lists


def listed_headers(source):
    """The headers that the libraries' lists name, from the project's root."""
    return {h for headers in header_lists(source).values() for h in headers}


def check_installed_headers(prefix, source):
    """The prefix has the listed headers and no other, and each one's
    project includes are installed beside it."""
    root = os.path.join(prefix, "include", "fennix")
    installed = {os.path.relpath(os.path.join(folder, name), root)
                 for folder, _, names in os.walk(root) for name in names}
    listed = listed_headers(source)
    if installed != listed:
        fail("installed headers differ from the lists: %d not listed (%s), %d listed but missing (%s)"
             % (len(installed - listed), sorted(installed - listed)[:5], len(listed - installed),
                sorted(listed - installed)[:5]))
    for header in sorted(installed):
        with open(os.path.join(root, header), errors="replace") as f:
            for target in re.findall(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', f.read(), re.M):
                beside = os.path.normpath(os.path.join(os.path.dirname(header), target))
                in_source = any(os.path.isfile(os.path.join(source, t)) for t in (beside, target))
                in_prefix = any(os.path.isfile(os.path.join(root, t)) for t in (beside, target))
                if in_source and not in_prefix:
                    fail("the installed %s includes %s, which is not installed" % (header, target))
    return len(installed)


def reached_into_trees(output, source, build):
    """The first compile or link line that names the project's own trees."""
    for line in output.splitlines():
        if (" -I" + source in line) or (build + "/lib" in line):
            return line
    return None


def missing_libraries(program, env=None):
    return [line for line in run(["ldd", program], env=env).stdout.splitlines() if "not found" in line]


def embed(build, source, work):
    prefix = prefix_of(work)
    host_build = os.path.join(work, "embed-build")
    shutil.rmtree(host_build, ignore_errors=True)
    expect_files(prefix, ("include/fennix/control/wx/FennixCtrl.h", "include/fennix/engine/core/SgNode.h",
                          "lib/cmake/Fennix/FennixConfig.cmake", "lib/fennix/libNodara.so"))
    headers = check_installed_headers(prefix, source)
    # Only the package: nothing of the source tree or the build tree is on
    # the include or library path of the host's build.
    run(["cmake", "-S", os.path.join(source, "examples", "embed"), "-B", host_build, "-G", "Ninja",
         "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_BUILD_TYPE=Release"] + HOST_LAUNCHER)
    line = reached_into_trees(run(["cmake", "--build", host_build, "--verbose"]).stdout, source, build)
    if line:
        fail("the host's build reached into the project's trees:\n" + line)
    missing = missing_libraries(os.path.join(host_build, "embed_fennix"))
    if missing:
        fail("libraries not found:\n" + "\n".join(missing))
    print("PASS: embed_fennix built against %s (%d headers installed, as listed)" % (prefix, headers))


def clang():
    for name in ("clang++-14", "clang++"):
        if shutil.which(name):
            return name
    fail("no clang++ to read the installed headers with (scripts/install-deps installs clang-14)")


def read_headers(include, headers, flags, unit):
    """(records, functions) that HEADERS define and declare, as clang reads
    them, each with its header as listed; or the reason clang could not."""
    with open(unit, "w") as f:
        f.write("".join('#include "%s"\n' % h for h in headers))
    dump = subprocess.run([clang(), "-std=c++20", "-fsyntax-only", "-fno-color-diagnostics", "-I" + include]
                          + flags + ["-Xclang", "-ast-dump", unit], capture_output=True, text=True, timeout=900)
    if dump.returncode != 0:
        return dump.stderr[-3000:]
    named = {}
    for h in headers:
        for spelled in (os.path.join(include, h), "./" + h, h):
            named[spelled] = h
    records, functions = public_surface.parse(dump.stdout, set(named))
    for found in records + functions:
        found.header = named[found.header]
    return records, functions


def reading_groups(lists, count):
    """The libraries split into COUNT groups of about as many headers, each
    read by one run of clang (which then reads the standard library and the
    toolkit once for all of them)."""
    groups = [[] for _ in range(count)]
    for library in sorted(lists, key=lambda name: -len(lists[name])):
        min(groups, key=lambda group: sum(len(lists[name]) for name in group)).append(library)
    return [group for group in groups if group]


def read_surface(include, lists, work):
    """{library: (records, functions)} of the installed headers, read by up
    to two runs of clang side by side."""
    flags = run(["wx-config", "--cxxflags"]).stdout.split()
    owner = {h: library for library, headers in lists.items() for h in headers}
    groups = reading_groups(lists, 2)
    found = {library: ([], []) for library in lists}
    with concurrent.futures.ProcessPoolExecutor(max_workers=len(groups)) as pool:
        read = pool.map(read_headers, [include] * len(groups), [[h for l in g for h in lists[l]] for g in groups],
                        [flags] * len(groups), [os.path.join(work, "read_%d.cpp" % k) for k in range(len(groups))])
        for result in read:
            if isinstance(result, str):
                fail("clang cannot read the installed headers:\n" + result)
            for record in result[0]:
                found[owner[record.header]][0].append(record)
            for function in result[1]:
                found[owner[function.header]][1].append(function)
    return found


# Classes per generated unit: the units of the engine compile side by side.
CLASSES_PER_UNIT = 60


def probe_units(library, headers, records, functions):
    """{file name: text} of the probe of one library."""
    chunks = [records[k:k + CLASSES_PER_UNIT] for k in range(0, len(records), CLASSES_PER_UNIT)] or [[]]
    return {"probe_%s_%d.cpp" % (library, n): public_surface.probe_source(
                headers, chunk, functions if n == 0 else [], "%s_%d" % (library, n))
            for n, chunk in enumerate(chunks)}


def readme_programs(source, folder):
    """{file: the target it links} of the C++ blocks of README.md, written
    into FOLDER by scripts/readme-blocks: a wx application links the host's
    target, a program with main() the engine's."""
    run([sys.executable, os.path.join(source, "scripts", "readme-blocks"), os.path.join(source, "README.md"), folder])
    return {"embed.cpp": "Fennix::Host", "headless.cpp": "Fennix::Engine"}


PROBE_PROJECT = """cmake_minimum_required(VERSION 3.25)
project(fennix_surface_probe LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
find_package(Fennix 1.0 REQUIRED COMPONENTS Host)
add_executable(surface_probe main.cpp %s)
# The probe's code is generated: its warnings would say nothing of the headers.
# Unoptimised, so that every address it takes stays a reference to link.
target_compile_options(surface_probe PRIVATE -w -O0)
target_link_libraries(surface_probe PRIVATE %s)
%s
"""


def write_probe_project(probe, source, lists, found, readme):
    """Writes the probe's units, README's programs (with README) and their
    project; the number of README programs."""
    units = []
    for library, (records, functions) in sorted(found.items()):
        for unit, text in probe_units(library, lists[library], records, functions).items():
            with open(os.path.join(probe, unit), "w") as f:
                f.write(text)
            units.append(unit)
    with open(os.path.join(probe, "main.cpp"), "w") as f:
        f.write("int main() { return 0; }\n")
    programs = []
    for unit, target in sorted(readme_programs(source, probe).items() if readme else ()):
        name = "readme_" + unit[:-len(".cpp")]
        programs.append("add_executable(%s %s)\ntarget_link_libraries(%s PRIVATE %s)" % (name, unit, name, target))
    libraries = " ".join("Fennix::" + library for library in sorted(header_lists(source)))
    with open(os.path.join(probe, "CMakeLists.txt"), "w") as f:
        f.write(PROBE_PROJECT % (" ".join(units), libraries, "\n".join(programs)))
    return len(programs)


def surface_lists(source, parts):
    """{library: [its installed .h headers]} of the libraries PARTS name
    (README aside)."""
    lists = {library: [h for h in headers if h.endswith(".h")] for library, headers in header_lists(source).items()}
    named = [part for part in parts if part != "README"]
    unknown = [part for part in named if part not in lists]
    if unknown:
        fail("no library has a list of installed headers named %s" % ", ".join(unknown))
    return {library: lists[library] for library in named if lists[library]}


def surface(build, source, work, parts):
    if not parts:
        fail("surface needs the libraries it reads (or README)")
    tag = "-".join(parts)
    prefix = prefix_of(work)
    probe, host_build = (os.path.join(work, "surface-%s-%s" % (tag, name)) for name in ("probe", "build"))
    for folder in (probe, host_build):
        shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(probe)
    lists = surface_lists(source, parts)
    found = read_surface(os.path.join(prefix, "include", "fennix"), lists, probe) if lists else {}
    programs = write_probe_project(probe, source, lists, found, "README" in parts)
    run(["cmake", "-S", probe, "-B", host_build, "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + prefix] + HOST_LAUNCHER)
    built = subprocess.run(["cmake", "--build", host_build, "--verbose", "-j", "4", "--", "-k", "0"],
                           capture_output=True, text=True, timeout=1800)
    if built.returncode != 0:
        unlinked = sorted(set(re.findall(r"undefined reference to `([^']*)'", built.stdout + built.stderr)))
        errors = [line for line in (built.stdout + built.stderr).splitlines() if "error:" in line][:20]
        fail("%d public members do not link against the package:\n  %s\n%s"
             % (len(unlinked), "\n  ".join(unlinked[:200]), "\n".join(errors)))
    line = reached_into_trees(built.stdout, source, build)
    if line:
        fail("the probe's build reached into the project's trees:\n" + line)
    run([os.path.join(host_build, "surface_probe")])
    summary = ", ".join("%s %d classes %d functions" % (library, len(records), len(functions))
                        for library, (records, functions) in sorted(found.items()))
    print("PASS: every public member of the installed classes links (%s); %d README programs built"
          % (summary or "no library", programs))


def without_toolkit_env(work):
    """An environment in which wx-config answers nothing, as on a machine
    without the toolkit's development files."""
    shadow = os.path.join(work, "no-wx-bin")
    os.makedirs(shadow, exist_ok=True)
    fake = os.path.join(shadow, "wx-config")
    with open(fake, "w") as f:
        f.write("#!/bin/sh\necho 'wx-config: not installed' >&2\nexit 1\n")
    os.chmod(fake, stat.S_IRWXU)
    return dict(os.environ, PATH=shadow + os.pathsep + os.environ.get("PATH", ""))


# The hosts compile as the project's own build does, through ccache where it
# is installed: a run after the first compiles only what changed (a header
# the package installs changed is read again).
CCACHE = shutil.which("ccache")
HOST_LAUNCHER = ["-DCMAKE_CXX_COMPILER_LAUNCHER=" + CCACHE] if CCACHE else []
HIDE_WX = ["-DCMAKE_DISABLE_FIND_PACKAGE_wxWidgets=ON", "-DwxWidgets_CONFIG_EXECUTABLE=" + os.devnull + "/wx-config"]


def check_headless_run(program, source, work, name, env):
    """The headless host reads the sample, writes it again and draws it."""
    scene = os.path.join(source, "tests", "data", "sample_scene.kvrx")
    text, picture = os.path.join(work, name + ".kvrx"), os.path.join(work, name + ".png")
    run([program, scene, text, picture], env=dict(env, LIBGL_ALWAYS_SOFTWARE="1"))
    with open(text) as f:
        if not f.readline().startswith("#VRML V1.0 ascii"):
            fail("%s wrote no scene text" % name)
    with open(picture, "rb") as f:
        if f.read(8) != b"\x89PNG\r\n\x1a\n":
            fail("%s wrote no PNG picture" % name)


def home_env(home):
    """The environment with the home folders in HOME, made empty."""
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    return dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"))


def install(build, source, work):
    prefix = os.path.join(work, "prefix")
    home = os.path.join(work, "install-home")
    env = home_env(home)
    shutil.rmtree(prefix, ignore_errors=True)
    # Run from a folder of its own, with a temporary folder of its own:
    # both must stay empty. CMake's list of what it installed goes into the
    # build tree (install_manifest.txt), never beside the caller.
    here = os.path.join(work, "install-cwd")
    temporary = os.path.join(work, "install-tmp")
    for folder in (here, temporary):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    env = dict(env, TMPDIR=temporary)
    manifest = os.path.join(build, "install_manifest.txt")
    if os.path.exists(manifest):
        os.remove(manifest)
    run(["cmake", "--install", os.path.abspath(build), "--prefix", prefix], env=env, cwd=here)
    if os.listdir(home):
        fail("the install wrote into the home folder: %s" % os.listdir(home))
    for folder in (here, temporary):
        if os.listdir(folder):
            fail("the install wrote into %s: %s" % (folder, os.listdir(folder)))
    if not os.path.isfile(manifest):
        fail("the install left its list of installed files elsewhere than %s" % manifest)
    with open(manifest) as f:
        outside = [path for path in f.read().split() if not path.startswith(prefix + "/")]
    if outside:
        fail("the install wrote outside its prefix: %s" % outside[:5])
    expect_files(prefix, ("bin/fennix", "bin/embed_fennix", "lib/fennix/libfennix_window.so",
                          "lib/fennix/libfennix_control.so", "lib/fennix/libNodara.so.1",
                          "lib/cmake/Fennix/FennixEngineTargets.cmake", "lib/pkgconfig/fennix-engine.pc",
                          "lib/cmake/Fennix/FennixConfig.cmake"))
    print("PASS: the package installed into %s and nowhere else" % prefix)


def headless(build, source, work):
    prefix = prefix_of(work)
    work = os.path.join(work, "headless")
    os.makedirs(work, exist_ok=True)
    env = home_env(os.path.join(work, "home"))
    for program in ("bin/fennix", "bin/embed_fennix"):
        missing = missing_libraries(os.path.join(prefix, program))
        if missing:
            fail("%s: libraries not found:\n%s" % (program, "\n".join(missing)))
    # The installed program runs from the prefix, its modules too.
    version = run([os.path.join(prefix, "bin", "fennix"), "--version"]).stdout
    if not version.startswith("fennix "):
        fail("the installed fennix --version printed %r" % version)
    session = run([os.path.join(prefix, "bin", "fennix"), "--stdio"], input="", env=env).stdout
    if "StartSession" not in session:
        fail("the installed fennix --stdio loaded no control module: %r" % session[-300:])

    bare = without_toolkit_env(work)
    if subprocess.run(["wx-config", "--version"], env=bare, capture_output=True).returncode == 0:
        fail("wx-config still answers in the test's environment")
    # Engine asked for by name, and the package without components: neither
    # needs the toolkit.
    for name, extra in (("engine", []), ("whole", ["-DFENNIX_HEADLESS_ANY_COMPONENT=ON"])):
        host_build = os.path.join(work, "headless-" + name)
        shutil.rmtree(host_build, ignore_errors=True)
        run(["cmake", "-S", os.path.join(source, "examples", "headless"), "-B", host_build, "-G", "Ninja",
             "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_BUILD_TYPE=Release"] + HIDE_WX + HOST_LAUNCHER + extra, env=bare)
        output = run(["cmake", "--build", host_build, "--verbose"], env=bare).stdout
        line = reached_into_trees(output, source, build)
        if line:
            fail("the headless host's build reached into the project's trees:\n" + line)
        if "wx" in output.replace("headless_fennix", ""):
            fail("the headless host's build names the toolkit:\n" + output[-2000:])
        check_headless_run(os.path.join(host_build, "headless_fennix"), source, work, name, bare)

    # A host that links Fennix::Host where wx is missing hears what it lacks
    # when it is configured, not "target not found" when it is generated.
    wanting = os.path.join(work, "wants-host")
    os.makedirs(wanting, exist_ok=True)
    with open(os.path.join(wanting, "CMakeLists.txt"), "w") as f:
        f.write("cmake_minimum_required(VERSION 3.25)\nproject(wants_host LANGUAGES CXX)\n"
                "find_package(Fennix 1.0 REQUIRED)\nadd_executable(wants_host main.cpp)\n"
                "target_link_libraries(wants_host PRIVATE Fennix::Host)\n")
    with open(os.path.join(wanting, "main.cpp"), "w") as f:
        f.write("int main() { return 0; }\n")
    refused = subprocess.run(["cmake", "-S", wanting, "-B", os.path.join(work, "wants-host-build"), "-G", "Ninja",
                              "-DCMAKE_PREFIX_PATH=" + prefix] + HIDE_WX, env=bare, capture_output=True, text=True,
                             timeout=300)
    said = refused.stdout + refused.stderr
    if refused.returncode == 0 or "needs the wx development files" not in said or "was not found" in said:
        fail("linking Fennix::Host without wx did not name wx (status %d):\n%s" % (refused.returncode, said[-2000:]))

    # pkg-config alone, without CMake.
    pc_env = dict(bare, PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"))
    flags = run(["pkg-config", "--cflags", "--libs", "fennix-engine"], env=pc_env).stdout.split()
    program = os.path.join(work, "headless-pkg-config")
    compiler = [CCACHE, "c++"] if CCACHE else ["c++"]
    run(compiler + ["-std=c++20", "-o", program, os.path.join(source, "examples", "headless", "headless_fennix.cpp")]
        + flags, env=pc_env)
    check_headless_run(program, source, work, "pkg-config", bare)
    print("PASS: headless host built and ran against %s without the toolkit (CMake twice, pkg-config)" % prefix)


def main():
    build, source, work = (os.path.abspath(a) for a in sys.argv[1:4])
    mode = sys.argv[4] if len(sys.argv) > 4 else "embed"
    os.makedirs(work, exist_ok=True)
    if mode == "surface":
        surface(build, source, work, sys.argv[5:])
    else:
        {"install": install, "embed": embed, "headless": headless}[mode](build, source, work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
