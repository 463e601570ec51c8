/*
 * Emits particles from a width-by-height rectangle and steps them through the dynamic effects of
 * the traversal. DoAction reads the time, fetches the effect records through SgEffectorSource and
 * calls StepTo, which births particles in Generate, fits each record to the emitter's frame and
 * calls Integrate. Integrate moves each live particle with multistep formulas over four rotating
 * history buffers, hands damping to StepExactly and bounces to impact effects, then ShiftHistory
 * rotates the buffers. A process-wide live count and budget, kept through SetBorn, bound births
 * across all emitters.
 */
#include "engine/nodes/particles/SgEmitter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "engine/core/SgShapeDescriptor.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/nodes/particles/SgDynamicEffect.h"
#include "engine/nodes/particles/SgEffectorSource.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgRandom.h"

// The sum of m_born over every emitter, changed here only through SetBorn; Generate compares it
// with s_liveBudget before any birth.
int64_t SgEmitter::s_liveParticles = 0;
int64_t SgEmitter::s_liveBudget = SgEmitter::kMaxLiveParticles;

int64_t SgEmitter::SetLiveParticleBudget(int64_t budget)
{
    // Returns the budget it replaces; zero or a negative budget restores kMaxLiveParticles.
    // Emitters already over a lowered budget keep their particles but get no more births.
    return std::exchange(s_liveBudget, budget > 0 ? budget : kMaxLiveParticles);
}

namespace {

// Slots of the position and velocity history: kNew is written by the step, while kCurrent,
// kPrevious and kEarlier hold the last three states that the multistep formulas read.
enum { kCurrent = 0, kNew = 1, kPrevious = 2, kEarlier = 3 };

// Null for records whose effect is not a SgDynamicEffect; every caller skips those.
SgDynamicEffect *EffectOf(const EffectorInfo &record)
{
    return dynamic_cast<SgDynamicEffect *>(record.effect);
}

} // namespace

SgEmitter::SgEmitter()
{
    AddField(m_birthRate, "birthRate", 10.0f);
    AddField(m_startEmission, "startEmission", 0.0f);
    AddField(m_stopEmission, "stopEmission", 100.0f);
    AddField(m_speed, "speed", 2.0f);
    AddField(m_lifeTime, "lifeTime", 10.0f);
    AddField(m_width, "width", 1.0f);
    AddField(m_height, "height", 1.0f);
    AddField(m_time, "time", 0.0);
    AddField(m_seed, "seed", 1);
}

SgEmitter::~SgEmitter()
{
    Clean();
}

void SgEmitter::OnChange(SgField *field)
{
    // These fields set the capacity, so the next Generate starts the run over and the capacity and
    // budget warnings may be given again.
    if (field == &m_birthRate || field == &m_startEmission || field == &m_stopEmission) {
        m_resetPending = true;
        m_toldCapacity = false;
        m_toldBudget = false;
    }
    SgShape::OnChange(field);
}

Range<Vec3f> SgEmitter::BoundingBox()
{
    const float w = m_width.Get(true) / 2, h = m_height.Get(true) / 2;
    return Range<Vec3f>(Vec3f(-w, -h, 0), Vec3f(w, h, 0));
}

// The particles the emission window needs: rate 10 from start 0 to stop 100 asks for 1000. A NaN,
// negative or too large product gives 0, warned once until the emission fields change.
int SgEmitter::RequestedCapacity()
{
    const float span = m_stopEmission.Get(true) - m_startEmission.Get(true);
    const double wanted = double(m_birthRate.Get(true)) * double(span);
    if (std::isnan(wanted) || wanted < 0.0) {
        if (std::exchange(m_toldCapacity, true))
            return 0;
        SgDiagWarning("Particles", "emitter %s: birth rate %g over %g time units gives no particle capacity; nothing is emitted",
                      GetName().c_str(), double(m_birthRate.Get(true)), double(span));
        return 0;
    }
    if (wanted > double(kMaxParticles)) {
        if (std::exchange(m_toldCapacity, true))
            return 0;
        SgDiagWarning("Particles", "emitter %s: %g particles are more than the %d an emitter holds; nothing is emitted",
                      GetName().c_str(), wanted, kMaxParticles);
        return 0;
    }
    return int(wanted);
}

void SgEmitter::SetBorn(int born)
{
    // The live count moves by the difference, so repeating the same value leaves it unchanged and
    // SetBorn(0) gives back all of this emitter's particles.
    s_liveParticles += int64_t(born) - int64_t(m_born);
    m_born = born;
}

void SgEmitter::Grow(int n)
{
    // Only grows; all four slots of positions, velocities and accelerations and the step and alive
    // arrays keep one length, m_allocated.
    if (n <= m_allocated)
        return;
    const size_t size = size_t(n);
    for (int k = 0; k < 4; ++k) {
        m_position[k].resize(size, Vec3(0, 0, 0));
        m_velocity[k].resize(size, Vec3(0, 0, 0));
        m_acceleration[k].resize(size, Vec3(0, 0, 0));
    }
    m_steps.resize(size, 0);
    m_alive.resize(size, 0);
    m_allocated = n;
}

void SgEmitter::Clean()
{
    // The live count is given back first, so it drops even when nothing was allocated; swapping
    // with empty vectors then frees the memory rather than just clearing it.
    SetBorn(0);
    if (m_allocated <= 0)
        return;
    for (int k = 0; k < 4; ++k) {
        std::vector<Vec3>().swap(m_position[k]);
        std::vector<Vec3>().swap(m_velocity[k]);
        std::vector<Vec3>().swap(m_acceleration[k]);
    }
    std::vector<uint16_t>().swap(m_steps);
    std::vector<unsigned char>().swap(m_alive);
    m_allocated = 0;
}

void SgEmitter::InitAnimation()
{
    m_resetPending = false;
    m_capacity = RequestedCapacity();
    // A seed of 0 leaves the random generator unseeded here.
    if (const int seed = m_seed.Get(true))
        SgSrand(unsigned(seed));
    // The arrays grow with the births: what was allocated before is kept
    // and cleared, nothing more is allocated here.
    const size_t n = size_t(m_allocated);
    std::fill_n(m_alive.begin(), n, 0);
    std::fill_n(m_steps.begin(), n, 0);
    // The kNew velocities and all positions and accelerations are left as they are: a particle's
    // first step in Integrate writes its new slots before any formula reads them.
    for (int k : {int(kCurrent), int(kPrevious), int(kEarlier)})
        std::fill_n(m_velocity[k].begin(), n, Vec3(0, 0, 0));
    SetBorn(0);
}

void SgEmitter::Generate(double t)
{
    // The first call only records the time, so the first step has no length and births start with
    // the next call.
    if (m_lastTime == kNoTime) {
        m_lastTime = t;
        return;
    }
    const double start = m_startEmission.Get(true);
    // At or before the start, or after an emission field changed, the run starts over and every
    // particle dies.
    if (t <= start || m_resetPending)
        InitAnimation();
    // After the stop nothing is born, but StepTo still moves the particles already alive.
    if (t >= m_stopEmission.Get(true))
        return;
    // A zero capacity is read again on each call, so the run starts over each time until the
    // fields give a usable one.
    if (m_capacity == 0)
        InitAnimation();
    // Never past the capacity: the fields may ask for more than it holds
    // until the next reset.
    const double wanted = std::floor(double(m_birthRate.Get(true)) * (t - start));
    // Births due so far: rate 10 at 2.35 time units past the start gives floor(23.5) = 23, capped
    // at the capacity.
    int due = wanted > 0.0 ? int(std::min(wanted, double(m_capacity))) : 0;
    // When the budget cannot take every new birth, only those that fit are born, and the warning
    // is given once until the emission fields change.
    if (due > m_born && s_liveParticles + (due - m_born) > s_liveBudget) {
        due = m_born + int(std::max<int64_t>(0, s_liveBudget - s_liveParticles));
        if (!std::exchange(m_toldBudget, true))
            SgDiagWarning("Particles",
                          "emitter %s: the scene holds %lld particles (%lld MB of particles), the most it may; no more are born",
                          GetName().c_str(), static_cast<long long>(s_liveBudget),
                          static_cast<long long>((s_liveBudget * kParticleBytes) >> 20));
    }
    if (due > m_allocated) {
        // Doubling keeps the copies few; the capacity and what the budget
        // still lets this emitter hold bound the last growth, so memory is
        // checked before it is taken.
        const int64_t doubled = std::max<int64_t>(int64_t(due), int64_t(m_allocated) * 2);
        const int64_t mostDue = int64_t(m_born) + std::max<int64_t>(0, s_liveBudget - s_liveParticles);
        try {
            Grow(int(std::max<int64_t>(due, std::min({doubled, int64_t(m_capacity), mostDue}))));
        } catch (const std::bad_alloc &) {
            // When the larger size cannot be had, exactly the due count is tried; a failure there
            // passes the exception on to the caller.
            Grow(due);
        }
    }
    const double width = m_width.Get(true), height = m_height.Get(true), speed = m_speed.Get(true);
    // Newborns sit uniformly over the rectangle centred on the origin in z = 0 and move along z at
    // the speed field; m_born advances only after the loop.
    for (int i = m_born; i < due; ++i) {
        const int r1 = SgRand();
        const int r2 = SgRand();
        m_position[kCurrent][size_t(i)] =
            Vec3(r1 * width / SG_RAND_MAX - width / 2, r2 * height / SG_RAND_MAX - height / 2, 0);
        m_velocity[kCurrent][size_t(i)] = Vec3(0, 0, speed);
        m_steps[size_t(i)] = 0;
        m_alive[size_t(i)] = 1;
    }
    if (due > m_born)
        SetBorn(due);
}

// Sums the accelerations of the effects at one point, skipping impact effects, which act after the
// step, and those acting over the step, which StepExactly handles. The returned flags OR every
// result, so one kDestroy marks the particle.
int SgEmitter::EvalAcceleration(const Vec3 &position, const Vec3 &velocity, int count, EffectorInfo *records,
                                Vec3 &acceleration, Vec3 &scratch, Vec3 &offset)
{
    acceleration = Vec3(0, 0, 0);
    scratch = Vec3(0, 0, 0);
    offset = Vec3(0, 0, 0);
    int flags = 0;
    for (int i = 0; i < count; ++i) {
        SgDynamicEffect *effect = EffectOf(records[i]);
        if (!effect || effect->IsImpact() || effect->ActsOverTheStep())
            continue;
        Vec3 a(0, 0, 0), v(0, 0, 0), o(0, 0, 0);
        const int result = effect->EvalDynamics(position, velocity, a, v, o, &records[i]);
        flags |= result;
        // An effect that reports an acceleration has its offset ignored; offsets count only from
        // effects that report none.
        if (result & SgDynamicEffect::kAcceleration)
            acceleration = acceleration + a;
        else if (result & SgDynamicEffect::kOffset)
            offset = offset + o;
    }
    return flags;
}

int SgEmitter::EvalAcceleration(int i, int count, EffectorInfo *records, Vec3 &acceleration, Vec3 &scratch,
                                Vec3 &offset)
{
    // Evaluates at the predicted point p + v·dt, the end of the coming step; dt comes from the
    // first record, since StepTo gives every record the same one.
    const double dt = count > 0 ? records[0].dt : 0.0;
    const Vec3 &v = m_velocity[kCurrent][size_t(i)];
    return EvalAcceleration(m_position[kCurrent][size_t(i)] + v * dt, v, count, records, acceleration, scratch,
                            offset);
}

// One step of every born particle. Its step count chooses the formula: the first step only stores
// the acceleration where it stands, the second uses the trapezoid rule, the third Simpson's rule
// over two steps and later ones Simpson's 3/8 rule over three, each reading in slot 0 the
// acceleration just found at the predicted end.
void SgEmitter::Integrate(int count, EffectorInfo *records, double dt)
{
    const int n = std::min(m_born, m_allocated);
    m_particleMoves += n;
    const double lifeTime = m_lifeTime.Get(true);
    std::vector<Vec3> &p = m_position[kCurrent], &pp = m_position[kPrevious], &ppp = m_position[kEarlier];
    std::vector<Vec3> &pn = m_position[kNew];
    std::vector<Vec3> &v = m_velocity[kCurrent], &vp = m_velocity[kPrevious], &vpp = m_velocity[kEarlier];
    std::vector<Vec3> &vn = m_velocity[kNew];
    std::vector<Vec3> &a0 = m_acceleration[0], &a1 = m_acceleration[1], &a2 = m_acceleration[2],
                      &a3 = m_acceleration[3];
    for (int k = 0; k < n; ++k) {
        const size_t i = size_t(k);
        if (!m_alive[i])
            continue;
        const int s = m_steps[i];
        // A particle past its lifetime is marked dead yet still finishes this step and is skipped
        // from the next; with dt 0.5 and lifetime 10 that happens when its count reaches 21.
        if (s * dt > lifeTime)
            m_alive[i] = 0;
        // The count saturates at 65535 instead of wrapping to 0, which would rerun the first-step
        // branch.
        if (m_steps[i] < std::numeric_limits<uint16_t>::max())
            m_steps[i] = uint16_t(s + 1);
        Vec3 acceleration, scratch, offset;
        int flags;
        // The first step leaves the new state equal to the current one, so the formulas of later
        // steps always have an acceleration from the step before.
        if (s == 0) {
            pn[i] = p[i];
            vn[i] = v[i];
            flags = EvalAcceleration(p[i], v[i], count, records, acceleration, scratch, offset);
        } else {
            flags = EvalAcceleration(k, count, records, acceleration, scratch, offset);
        }
        if (flags & SgDynamicEffect::kDestroy) {
            m_alive[i] = 0;
            pn[i] = p[i];
            vn[i] = v[i];
            continue;
        }
        // Slot 0 must be set before StepExactly, which reads it as the other effects'
        // acceleration.
        a0[i] = (flags & SgDynamicEffect::kAcceleration) ? acceleration : Vec3(0, 0, 0);
        if (s == 0)
            continue;
        // A damping effect that holds the particle replaces the multistep formulas for this step.
        if (StepExactly(i, count, records, dt)) {
            // nothing more: the step is made
        } else if (s == 1) {
            // Trapezoid rule from the current state, with a1 at the start and a0 at the end.
            vn[i] = v[i] + (a0[i] + a1[i]) * (dt * 0.5);
            pn[i] = p[i] + (v[i] + vn[i]) * (dt * 0.5);
        } else if (s == 2) {
            // Simpson's rule from the previous state across two steps: a2 at the start, a1 in the
            // middle, a0 at the end.
            vn[i] = vp[i] + (a2[i] + a1[i] * 4.0 + a0[i]) * (0.333333 * dt);
            pn[i] = pp[i] + (vp[i] + v[i] * 4.0 + vn[i]) * (0.333333 * dt);
        } else {
            // Simpson's 3/8 rule from the earlier state across three steps, a3 to a0.
            vn[i] = vpp[i] + (a3[i] + (a2[i] + a1[i]) * 3.0 + a0[i]) * (0.375 * dt);
            pn[i] = ppp[i] + (vpp[i] + (vp[i] + v[i]) * 3.0 + vn[i]) * (0.375 * dt);
        }
        // Offsets shift the new position after every branch, the exact step included.
        pn[i] = pn[i] + offset;
        // Impact effects test the segment from the current to the new position;
        // records[e].particle tells each one which particle it is.
        for (int e = 0; e < count; ++e) {
            SgDynamicEffect *effect = EffectOf(records[e]);
            if (!effect || !effect->IsImpact())
                continue;
            records[e].particle = k;
            Vec3 unused, velocityOut = vn[i], positionOut = pn[i];
            const int hit = effect->EvalDynamics(p[i], pn[i], unused, velocityOut, positionOut, &records[e]);
            if (hit & SgDynamicEffect::kNewVelocity) {
                // A bounce sets the count to 1, so the next step uses the trapezoid rule rather
                // than history from before the bounce; the acceleration is then found again at the
                // bounced state.
                m_steps[i] = 1;
                vn[i] = velocityOut;
            }
            if (hit & SgDynamicEffect::kNewPosition) {
                m_steps[i] = 1;
                pn[i] = positionOut;
            }
            if (hit & (SgDynamicEffect::kNewVelocity | SgDynamicEffect::kNewPosition)) {
                const int again = EvalAcceleration(pn[i], vn[i], count, records, acceleration, scratch, offset);
                if (again & SgDynamicEffect::kDestroy)
                    m_alive[i] = 0;
                else
                    a0[i] = (again & SgDynamicEffect::kAcceleration) ? acceleration : Vec3(0, 0, 0);
            }
        }
    }
    ShiftHistory();
}

// Sums the damping of every effect acting over the step whose region includes the particle's
// current position; with none it returns false and Integrate uses its formulas.
bool SgEmitter::StepExactly(size_t i, int count, EffectorInfo *records, double dt)
{
    double damping = 0.0;
    bool turns = false;
    const Vec3 &p = m_position[kCurrent][i];
    for (int e = 0; e < count; ++e) {
        SgDynamicEffect *effect = EffectOf(records[e]);
        if (!effect || !effect->ActsOverTheStep())
            continue;
        if (effect->Included(&records[e], p)) {
            damping += effect->Damping(&records[e], p);
            turns = true;
        }
    }
    if (!turns)
        return false;
    // One step of dv/dt = a - k v solved exactly, with a the other effects'
    // acceleration held over the step: speeds decay and never change sign,
    // however strong the friction or long the step.
    const Vec3 &v = m_velocity[kCurrent][i];
    const Vec3 &a = m_acceleration[0][i];
    Vec3 &vn = m_velocity[kNew][i];
    Vec3 &pn = m_position[kNew][i];
    // With damping 2 and dt 0.5, decay is e^-1 ≈ 0.368 and gone ≈ 0.316, so the speed keeps about
    // 37% plus the acceleration's share. At or below 1e-9 the division by damping is avoided and
    // the step is plain constant acceleration.
    if (damping * dt > 1e-9) {
        const double decay = std::exp(-damping * dt);
        const double gone = (1.0 - decay) / damping; // the integral of the decay over the step
        vn = v * decay + a * gone;
        pn = p + v * gone + a * ((dt - gone) / damping);
    } else {
        vn = v + a * dt;
        pn = p + (v + vn) * (dt * 0.5);
    }
    // Every such effect, whether or not it included the particle, is then given the new position
    // and velocity through Turn.
    for (int e = 0; e < count; ++e)
        if (SgDynamicEffect *effect = EffectOf(records[e]); effect && effect->ActsOverTheStep())
            effect->Turn(&records[e], pn, vn);
    return true;
}

// Rotating by swaps moves no particle data and allocates nothing; kNew always ends holding the
// oldest buffer, which the next step overwrites.
void SgEmitter::ShiftHistory()
{
    // Positions: the earlier buffer is reused for the next new positions.
    std::swap(m_position[kEarlier], m_position[kPrevious]);   // earlier <- previous
    std::swap(m_position[kPrevious], m_position[kCurrent]);   // previous <- current
    std::swap(m_position[kCurrent], m_position[kNew]);        // current <- new, new <- old earlier
    std::swap(m_velocity[kEarlier], m_velocity[kPrevious]);
    std::swap(m_velocity[kPrevious], m_velocity[kCurrent]);
    std::swap(m_velocity[kCurrent], m_velocity[kNew]);
    // Accelerations: the newest becomes the previous one.
    std::swap(m_acceleration[3], m_acceleration[2]);
    std::swap(m_acceleration[2], m_acceleration[1]);
    // Slot 0 ends holding the oldest acceleration, which the next step's evaluation overwrites.
    std::swap(m_acceleration[1], m_acceleration[0]);
}

void SgEmitter::DoAction(SgAction *action)
{
    const double t = m_time.Get(true);
    // An unchanged time does nothing, so repeated traversals at one time never step the particles
    // twice.
    if (t == m_lastTime)
        return;
    // The effect records of the traversal (SgEffectorSource); none: no effects.
    const SgEffectorSource *source = SgEffectorSource::Installed();
    std::vector<EffectorInfo> *found = source ? source->EffectorsOf(action) : nullptr;
    int count = found ? int(found->size()) : 0;
    // Records past the limit are ignored; the warning is given once per emitter.
    if (count > kMaxEffects) {
        if (!m_toldTooManyEffects)
            SgDiagWarning("Particles", "emitter %s: %d dynamic effects; only the first %d act on its particles",
                          GetName().c_str(), count, kMaxEffects);
        m_toldTooManyEffects = true;
        count = kMaxEffects;
    }
    EffectorInfo *records = count > 0 ? found->data() : nullptr;
    const Transform3 placement(action ? GetActionTransform(action) : Mat4());
    // Effects are placed relative to the emitter through this inverse; a singular placement falls
    // back to a default Transform3.
    const Transform3 inverse = placement.IsSingular() ? Transform3() : placement.Inverse();

    // A scene opened at a time past the start shows the particles of that
    // time: the steps from the start are made now, in small ones.
    const double start = m_startEmission.Get(true);
    // On the first traversal past the start, StepTo(start) only sets the clock through Generate's
    // first call; the loop then makes steps - 1 even steps and the last StepTo reaches t.
    if (m_lastTime == kNoTime && t > start) {
        StepTo(start, count, records, inverse);
        // The work of the catch-up is about its steps times the particles
        // held at the end: fewer, longer steps for crowded emitters.
        const double span = std::min(t, double(m_stopEmission.Get(true))) - start;
        const double held = std::max(1.0, std::min(double(kMaxParticles), double(m_birthRate.Get(true)) * span));
        const double most = std::max(1.0, std::min(double(kMaxCatchUpSteps), std::floor(kMaxCatchUpWork / held)));
        // As many steps as kCatchUpStep needs, capped by kMaxCatchUpWork shared over the expected
        // particle count: an emitter expecting twice the particles gets about half the cap, never
        // under 1 nor over kMaxCatchUpSteps.
        const int steps = int(std::min(std::ceil((t - start) / kCatchUpStep), most));
        m_catchUpSteps = steps;
        for (int k = 1; k < steps; ++k)
            StepTo(start + (t - start) * k / steps, count, records, inverse);
    }
    StepTo(t, count, records, inverse);
}

void SgEmitter::StepTo(double t, int count, EffectorInfo *records, const Transform3 &inverse)
{
    // Births come first, so newborns take part in this step; Generate may also start the run over.
    Generate(t);
    const double dt = t - m_lastTime;
    for (int i = 0; i < count; ++i) {
        EffectorInfo &record = records[i];
        // Each record is refreshed on every step: the effect's transform in the emitter's frame,
        // its inverse and the step length, then the effect's InitDynamics.
        record.relative = inverse * Transform3(record.transform);
        record.inverseRelative = record.relative.IsSingular() ? Transform3() : record.relative.Inverse();
        record.dt = dt;
        // previousInverse points at this record index's inverse from the last forward step, kept
        // in m_effectSlots, so impact effects can place the step's start point where the effect
        // then was.
        record.previousInverse = &m_effectSlots[i];
        if (SgDynamicEffect *effect = EffectOf(record))
            effect->InitDynamics(&record);
    }
    // Only forward time integrates, and the slots are updated only then, so the next step sees
    // this step's frames.
    if (t > m_lastTime) {
        Integrate(count, records, dt);
        for (int i = 0; i < count; ++i)
            m_effectSlots[i] = records[i].inverseRelative;
    }
    // The time history shifts on every call, including those that did not integrate.
    m_earlierTime = m_previousTime;
    m_previousTime = m_lastTime;
    m_lastTime = t;
}

SG_SHAPE_SOURCE(SgEmitter, SgShape, "SgEmitter", {.picture = SgShapePicture::kShape})
