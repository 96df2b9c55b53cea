// The absorbing-layer updates: the discrete curl across every region border, the worked
// members, the loss factors, the integrals, the never-visited wall entries and the
// perfect conductor in the layers, and the bound between the factor form the updates
// evaluate and the quotient form of the equations.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <tuple>

#include "tests/solver/solver_fixture.h"
#include "velmora/solver/field_probe.h"
#include "velmora/solver/solver_operations.h"

namespace velmora::testing {
namespace {

using LayerUpdateTest = SolverTest;

void magneticHalfStep() {
    reference::updatePmlHx();
    reference::updateSimHx();
    reference::updatePmlHy();
    reference::updateSimHy();
    reference::updatePmlHz();
    reference::updateSimHz();
}

void electricHalfStep() {
    reference::integratePmlE();
    reference::updatePmlEx();
    reference::updateSimEx();
    reference::updatePmlEy();
    reference::updateSimEy();
    reference::updatePmlEz();
    reference::updateSimEz();
}

// One term of a curl: `target` changes by sign * (source difference along `axis`) * coefficient.
struct CurlTerm {
    Component target;
    double sign;
    Component source;
    int axis;
};

// Faraday: Hx += dEy/dz - dEz/dy, Hy += dEz/dx - dEx/dz, Hz += dEx/dy - dEy/dx
// (forward differences); Ampere: Ex += dHz/dy - dHy/dz, Ey += dHx/dz - dHz/dx,
// Ez += dHy/dx - dHx/dy (backward differences).
const CurlTerm faraday[] = {{Component::Hx, +1, Component::Ey, 2}, {Component::Hx, -1, Component::Ez, 1},
                            {Component::Hy, +1, Component::Ez, 0}, {Component::Hy, -1, Component::Ex, 2},
                            {Component::Hz, +1, Component::Ex, 1}, {Component::Hz, -1, Component::Ey, 0}};
const CurlTerm ampere[] = {{Component::Ex, +1, Component::Hz, 1}, {Component::Ex, -1, Component::Hy, 2},
                           {Component::Ey, +1, Component::Hx, 2}, {Component::Ey, -1, Component::Hz, 0},
                           {Component::Ez, +1, Component::Hy, 0}, {Component::Ez, -1, Component::Hx, 1}};

int probeMode(Component c) {
    switch (c) {
        case Component::Ex: return E_x;
        case Component::Ey: return E_y;
        case Component::Ez: return E_z;
        case Component::Hx: return H_x;
        case Component::Hy: return H_y;
        case Component::Hz: break;
    }
    return H_z;
}

bool insideBox(int I, int J, int K) {
    const int L = config.pmlLayers;
    return I >= -L && I < config.nx + L && J >= -L && J < config.ny + L && K >= -L && K < config.nz + L;
}

using Position = std::tuple<Component, int, int, int>;

// Puts a unit value of every `sources` component at every cell of the box in turn, runs
// one half step and checks that exactly the values the curl predicts changed, by the
// predicted amount, whichever regions the source and the targets lie in. The layers are
// ungraded here, so they update like free space.
template <typename HalfStep, typename Skipped>
void checkCurlEverywhere(const CurlTerm (&terms)[6], double coefficientScale, int direction, HalfStep halfStep,
                         Skipped skipped) {
    const Component components[2][3] = {{Component::Ex, Component::Ey, Component::Ez},
                                        {Component::Hx, Component::Hy, Component::Hz}};
    const bool sourcesAreElectric = terms[0].target == Component::Hx;
    int sourceCount = 0;
    for (Component source : components[sourcesAreElectric ? 0 : 1]) {
        forEachCell([&](int I, int J, int K) {
            clearFields();
            setComponent(source, I, J, K, 1.0f, (I + J + K) % 2 == 1);
            halfStep();
            // Faraday (direction -1): the source at P drives the target at P (-sign) and
            // at P - u (+sign). Ampere (direction +1): at P (+sign) and at P + u (-sign).
            std::map<Position, double> expected;
            for (const CurlTerm& t : terms) {
                if (t.source != source) continue;
                const double c = coefficientScale / static_cast<double>(t.axis == 0   ? config.dx
                                                                        : t.axis == 1 ? config.dy
                                                                                      : config.dz);
                int Q[3] = {I, J, K};
                expected[{t.target, I, J, K}] += direction < 0 ? -t.sign * c : t.sign * c;
                Q[t.axis] += direction;
                if (insideBox(Q[0], Q[1], Q[2]))
                    expected[{t.target, Q[0], Q[1], Q[2]}] += direction < 0 ? t.sign * c : -t.sign * c;
            }
            for (auto it = expected.begin(); it != expected.end();) {
                const auto [c, X, Y, Z] = it->first;
                it = skipped(X, Y, Z) ? expected.erase(it) : std::next(it);
            }
            forEachCell([&](int X, int Y, int Z) {
                for (Component target : components[sourcesAreElectric ? 1 : 0]) {
                    const double actual = probeField(X, Y, Z, probeMode(target));
                    const auto found = expected.find({target, X, Y, Z});
                    const double want = found == expected.end() ? 0.0 : found->second;
                    ASSERT_NEAR(actual, want, 2e-6 * std::fabs(want))
                        << "source " << static_cast<int>(source) << " at " << I << "," << J << "," << K << ", target "
                        << static_cast<int>(target) << " at " << X << "," << Y << "," << Z;
                }
            });
            ++sourceCount;
        });
    }
    EXPECT_GT(sourceCount, 0);
}

struct BoxShape {
    int nx, ny, nz, layers;
};
const BoxShape curlShapes[] = {{2, 3, 4, 2}, {1, 1, 1, 1}, {3, 1, 2, 3}, {2, 3, 2, 0}};

TEST_F(LayerUpdateTest, MagneticUpdateIsTheDiscreteCurlAcrossEveryRegionBorder) {
    for (const BoxShape& shape : curlShapes) {
        SCOPED_TRACE(::testing::Message() << shape.nx << "x" << shape.ny << "x" << shape.nz << " L=" << shape.layers);
        resetProcessState();
        BoxScene box;
        box.nx = shape.nx;
        box.ny = shape.ny;
        box.nz = shape.nz;
        box.layers = shape.layers;
        buildScene(box);
        // Every magnetic value of the box is updated.
        checkCurlEverywhere(faraday, static_cast<double>(config.dt) / mu0, -1, magneticHalfStep,
                            [](int, int, int) { return false; });
        if (HasFatalFailure()) return;
    }
}

TEST_F(LayerUpdateTest, ElectricUpdateIsTheDiscreteCurlAcrossEveryRegionBorder) {
    for (const BoxShape& shape : curlShapes) {
        SCOPED_TRACE(::testing::Message() << shape.nx << "x" << shape.ny << "x" << shape.nz << " L=" << shape.layers);
        resetProcessState();
        BoxScene box;
        box.nx = shape.nx;
        box.ny = shape.ny;
        box.nz = shape.nz;
        box.layers = shape.layers;
        buildScene(box);
        // The outermost layer of a low face is the wall: none of its electric values is
        // ever updated. Without layers SimSpace's own index 0 is updated.
        const int L = config.pmlLayers;
        checkCurlEverywhere(ampere, static_cast<double>(config.dt) / eps0, +1, electricHalfStep,
                            [L](int X, int Y, int Z) { return L > 0 && (X == -L || Y == -L || Z == -L); });
        if (HasFatalFailure()) return;
    }
}

// A graded scene with lossy dielectric next to the boundary, for the worked members.
void buildGradedScene() {
    BoxScene box;
    box.nx = box.ny = box.nz = 3;
    box.layers = 3;
    box.maxConductivity = 40.0f;
    box.maxStretching = 2.0f;
    box.stretchingExponent = 2;
    box.materials = {{2.5f, 0.2f}};
    allocateScene(box);
    paintMaterial(2, 0, 0, 2, 2, 2, 2);  // the face I = nx-1 is lossy dielectric
    finishSetUp();
}

TEST_F(LayerUpdateTest, WorkedMemberHzxOfXLowReadsItsCornerNeighbourFromZLow) {
    buildGradedScene();
    const int L = config.pmlLayers;
    PmlSlab& s = fields.pmlXLow;
    const int b = 1, c = 1;  // b < L and c < L: the neighbour at I = 0 lies in pmlZLow
    s.Hzx[L - 1][b][c] = 0.5f;
    s.Eyx[L - 1][b][c] = 0.25f;
    s.Eyz[L - 1][b][c] = -0.125f;
    fields.pmlZLow.Eyx[0][b][c] = 2.0f;
    fields.pmlZLow.Eyz[0][b][c] = 1.0f;
    fields.pmlYLow.Eyx[0][b][0] = 100.0f;  // decoys in the other candidate owners
    fields.pmlYLow.Eyz[0][b][0] = 100.0f;
    fields.Ey[0][0][0] = 100.0f;
    const double K = static_cast<float>(mu0 / static_cast<double>(config.dt));
    const double beta = 0.5 * static_cast<double>(s.sigmaStarX[L - 1][b][c]);
    const double stretch = s.stretchX[L - 1][b][c];
    ASSERT_GT(beta, 0.0);
    ASSERT_GT(stretch, 1.0);
    const double neighbour = 2.0 + 1.0, here = 0.25 + -0.125;
    const float expected = static_cast<float>(
        (K - beta) * 0.5 / (K + beta) - (neighbour - here) / (static_cast<double>(config.dx) * stretch * (K + beta)));
    reference::updatePmlHz();
    EXPECT_EQ(s.Hzx[L - 1][b][c], expected);
}

TEST_F(LayerUpdateTest, WorkedMemberEyxOfXHighUsesLayerAndMaterialConductivityAndTheIntegral) {
    buildGradedScene();
    const int L = config.pmlLayers;
    PmlSlab& s = fields.pmlXHigh;
    const double T = static_cast<float>(eps0 / static_cast<double>(config.dt));
    const MaterialCoefficients& m = scene.materialTable[2];
    const double eps = m.epsilon, sig = m.sigma;
    // (b, c) in front of SimSpace reads Hz(nx-1) from SimSpace; in the corner (c < L) from pmlZLow.
    const struct {
        int b, c;
        Grid3* neighbourFirst;
        Grid3* neighbourSecond;
        int i, j, k;
    } cases[] = {{L + 1, L + 2, &fields.Hz, nullptr, 2, 1, 2},
                 {L + 1, 1, &fields.pmlZLow.Hzx, &fields.pmlZLow.Hzy, 2, L + 1, 1}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.c);
        clearFields();
        ASSERT_EQ(s.material[0][cs.b][cs.c], 2);
        s.Eyx[0][cs.b][cs.c] = 0.75f;
        s.EyxInt[0][cs.b][cs.c] = 3e-12f;
        s.Hzx[0][cs.b][cs.c] = 0.01f;
        s.Hzy[0][cs.b][cs.c] = 0.02f;
        (*cs.neighbourFirst)[cs.i][cs.j][cs.k] = 0.005f;
        if (cs.neighbourSecond != nullptr) (*cs.neighbourSecond)[cs.i][cs.j][cs.k] = 0.0025f;
        const double neighbour = cs.neighbourSecond != nullptr
                                     ? static_cast<double>(0.005f) + static_cast<double>(0.0025f)
                                     : static_cast<double>(0.005f);
        // The layer conductivity acts scaled by the material's permittivity.
        const double sigmaX = eps * s.sigmaX[0][cs.b][cs.c], stretch = s.stretchX[0][cs.b][cs.c];
        ASSERT_GT(sigmaX, 0.0);
        const double A = T * eps, B = (sig + sigmaX) / 2;
        const double dG = (static_cast<double>(0.01f) + static_cast<double>(0.02f)) - neighbour;
        const float expected = static_cast<float>(((A - B) * 0.75 - dG / (static_cast<double>(config.dx) * stretch) -
                                                   sig * sigmaX * static_cast<double>(3e-12f) / (eps0 * eps)) /
                                                  (A + B));
        reference::updatePmlEy();
        EXPECT_EQ(s.Eyx[0][cs.b][cs.c], expected);
    }
}

TEST_F(LayerUpdateTest, WithoutElectricFieldEveryMagneticPartDecaysByItsLossFactor) {
    BoxScene box;
    box.nx = box.ny = box.nz = 2;
    box.layers = 3;
    // Strong enough that beta exceeds K = mu0/dt in the outer layers.
    box.maxConductivity = 400.0f;
    box.maxStretching = 1.0f;
    buildScene(box);
    const double K = static_cast<float>(mu0 / static_cast<double>(config.dt));
    struct Part {
        Grid3 PmlSlab::*part;
        Grid3 PmlSlab::*sigmaStar;
    };
    const Part parts[] = {{&PmlSlab::Hxy, &PmlSlab::sigmaStarY}, {&PmlSlab::Hxz, &PmlSlab::sigmaStarZ},
                          {&PmlSlab::Hyx, &PmlSlab::sigmaStarX}, {&PmlSlab::Hyz, &PmlSlab::sigmaStarZ},
                          {&PmlSlab::Hzx, &PmlSlab::sigmaStarX}, {&PmlSlab::Hzy, &PmlSlab::sigmaStarY}};
    PmlSlab* slabs[] = {&fields.pmlXLow,  &fields.pmlXHigh, &fields.pmlZLow,
                        &fields.pmlZHigh, &fields.pmlYLow,  &fields.pmlYHigh};
    for (PmlSlab* s : slabs)
        for (const Part& p : parts)
            for (std::size_t n = 0; n < (s->*p.part).size(); ++n) (s->*p.part).values[n] = 1.0f;
    int alternating = 0, lossless = 0;
    for (int step = 1; step <= 2; ++step) {
        reference::updatePmlHx();
        reference::updatePmlHy();
        reference::updatePmlHz();
        for (PmlSlab* s : slabs)
            for (const Part& p : parts) {
                const Grid3& part = s->*p.part;
                const Grid3& sigmaStar = s->*p.sigmaStar;
                for (std::size_t n = 0; n < part.size(); ++n) {
                    const double beta = 0.5 * static_cast<double>(sigmaStar.values[n]);
                    float expected = 1.0f;
                    for (int r = 0; r < step; ++r) expected = static_cast<float>((K - beta) * expected / (K + beta));
                    ASSERT_EQ(part.values[n], expected);
                    if (step == 2 && beta > K) {
                        ++alternating;
                        ASSERT_GT(part.values[n], 0.0f);  // negative after one step, positive after two
                    }
                    if (step == 2 && beta == 0.0) ++lossless;
                }
            }
    }
    EXPECT_GT(alternating, 0);
    EXPECT_GT(lossless, 0);
}

// The integrals advance where the material conducts (the x = 0 half of the box, extended
// into the layer) and stay as they are where it does not: nothing reads them there.
TEST_F(LayerUpdateTest, IntegralsAccumulateDtTimesTheirPartWhereTheMaterialConducts) {
    BoxScene box;
    box.nx = box.ny = box.nz = 2;
    box.layers = 2;
    box.materials = {{2.0f, 0.5f}};
    allocateScene(box);
    paintMaterial(0, 0, 0, 0, 1, 1, 2);
    finishSetUp();
    const double dt = config.dt;
    PmlSlab& s = fields.pmlZHigh;
    for (std::size_t n = 0; n < s.Exz.size(); ++n) s.Exz.values[n] = 0.5f;
    const int steps = 200;
    for (int step = 0; step < steps; ++step) reference::integratePmlE();
    for (int b = 0; b < 6; ++b) {
        for (int c = 0; c < 2; ++c) {
            EXPECT_NEAR(s.ExzInt[0][b][c], steps * dt * 0.5, 1e-5 * steps * dt * 0.5) << "b " << b << " c " << c;
            EXPECT_EQ(s.ExzInt[1][b][c], 0.0f) << "free space, b " << b << " c " << c;
        }
        EXPECT_EQ(s.ExzInt[0][b][2], 0.0f);  // the outer-face plane is not a cell
    }
    EXPECT_EQ(s.ExzInt[0][6][0], 0.0f);
    EXPECT_EQ(s.ExyInt[1][3][1], 0.0f);
}

// Global coordinates of a slab's local index (the inverse of the region rule).
std::array<int, 3> globalOf(const PmlSlab* slab, int a, int b, int c) {
    const int L = config.pmlLayers, nx = config.nx, ny = config.ny, nz = config.nz;
    if (slab == &fields.pmlXLow) return {a - L, b - L, c - L};
    if (slab == &fields.pmlXHigh) return {a + nx, b - L, c - L};
    if (slab == &fields.pmlZLow) return {a, b - L, c - L};
    if (slab == &fields.pmlZHigh) return {a, b - L, c + nz};
    if (slab == &fields.pmlYLow) return {a, b - L, c};
    return {a, b + ny, c};
}

TEST_F(LayerUpdateTest, WallEntriesAreNeverWrittenWhileTheRestCarriesTheField) {
    BoxScene box;
    box.nx = 4;
    box.ny = 5;
    box.nz = 3;
    box.layers = 3;
    box.maxConductivity = 30.0f;
    box.maxStretching = 1.0f;
    box.materials = {{3.0f, 0.1f}};
    allocateScene(box);
    paintMaterial(0, 0, 0, 3, 0, 2, 2);  // lossy along the low y face, so integrals act
    finishSetUp();
    GaussianSource source;
    source.x = 2;
    source.y = 2;
    source.z = 1;
    source.center = 20;
    source.width = 5;
    const int L = config.pmlLayers;
    long long wall = 0, carrying = 0;
    for (int round = 0; round < 3; ++round) {
        runSteps(source, round * 100, 100);
        for (PmlSlab* s :
             {&fields.pmlXLow, &fields.pmlXHigh, &fields.pmlZLow, &fields.pmlZHigh, &fields.pmlYLow, &fields.pmlYHigh})
            for (Grid3* g : {&s->Exy, &s->Exz, &s->Eyx, &s->Eyz, &s->Ezx, &s->Ezy, &s->ExyInt, &s->ExzInt, &s->EyxInt,
                             &s->EyzInt, &s->EzxInt, &s->EzyInt})
                for (int a = 0; a < g->d1; ++a)
                    for (int b = 0; b < g->d2; ++b)
                        for (int c = 0; c < g->d3; ++c) {
                            const auto [I, J, K] = globalOf(s, a, b, c);
                            const bool onWall = I == -L || J == -L || K == -L || I == config.nx + L ||
                                                J == config.ny + L || K == config.nz + L;
                            if (onWall) {
                                ++wall;
                                ASSERT_EQ((*g)[a][b][c], 0.0f) << I << "," << J << "," << K;
                            } else if ((*g)[a][b][c] != 0.0f) {
                                ++carrying;
                            }
                        }
    }
    EXPECT_GT(wall, 0);
    EXPECT_GT(carrying, 0);
    EXPECT_TRUE(allFinite());
}

TEST_F(LayerUpdateTest, ConductorTouchingTheBoundaryHoldsItsLayerCellsAtZero) {
    BoxScene box;
    box.nx = box.ny = box.nz = 6;
    box.layers = 4;
    box.maxConductivity = 20.0f;
    box.maxStretching = 1.0f;
    allocateScene(box);
    paintMaterial(0, 0, 0, 1, 2, 5, 1);  // a conducting block on the low x face, the low y face and both z faces
    finishSetUp();
    // Its layer cells get the magnetic conductivity of epsilon 1.
    EXPECT_EQ(fields.pmlXLow.sigmaStarX[0][5][5], fields.pmlXHigh.sigmaStarX[3][5][5]);
    EXPECT_TRUE(allFinite());
    GaussianSource source;
    source.x = 4;
    source.y = 4;
    source.z = 3;
    source.center = 15;
    source.width = 4;
    int conductorCells = 0;
    double fieldInLayers = 0.0;
    for (int step = 0; step < 300; ++step) {
        runSteps(source, step, 1);
        forEachCell([&](int I, int J, int K) {
            const CellOwner o = ownerOfCell(I, J, K);
            const std::uint16_t material =
                o.slab == nullptr ? scene.materialGrid[I][J][K] : o.slab->material[o.a][o.b][o.c];
            if (material == 1) {
                if (step == 0) ++conductorCells;
                ASSERT_EQ(probeField(I, J, K, E_total), 0.0) << I << "," << J << "," << K;
            } else if (o.slab != nullptr) {
                fieldInLayers = std::max(fieldInLayers, probeField(I, J, K, E_total));
            }
        });
    }
    EXPECT_GT(conductorCells, 0);
    EXPECT_GT(fieldInLayers, 0.0);
    EXPECT_TRUE(allFinite());
}

// The updates form the factors of a part first (decay * P + drive * dF) instead of
// dividing the sums (the quotient form of the equations). On random operands over the
// ranges a run meets, the stored float differs from the quotient form's by at most one
// unit in the last place, and only rarely; where the terms cancel, by at most 2^-48 of
// the terms' size.
TEST(LayerFactorForm, StoredValuesWithinOneUnitInTheLastPlaceOfTheQuotientForm) {
    std::mt19937_64 random(13);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto operand = [&] {
        return static_cast<double>(static_cast<float>(uniform(-1, 1) * std::exp2(uniform(-30, 10))));
    };
    const double K = static_cast<float>(mu0 / 1e-12), T = static_cast<float>(eps0 / 1e-12), h = 0.001f;
    struct Form {
        double quotient, factors, termSize;
    };
    const std::function<Form()> forms[] = {
        [&] {  // magnetic part
            const double beta = 0.5 * static_cast<float>(uniform(0, 2) * K), s = static_cast<float>(uniform(1, 3));
            const double P = operand(), dF = operand(), sign = random() % 2 ? 1.0 : -1.0;
            const double decay = (K - beta) / (K + beta), drive = sign / (h * s * (K + beta));
            return Form{(K - beta) * P / (K + beta) + sign * dF / (h * s * (K + beta)), decay * P + drive * dF,
                        std::fabs(decay * P) + std::fabs(drive * dF)};
        },
        [&] {  // electric part in a lossy dielectric
            const double eps = static_cast<float>(uniform(1, 80)), sig = static_cast<float>(uniform(0, 5));
            const double sigmaU = eps * static_cast<float>(uniform(0, 50)), s = static_cast<float>(uniform(1, 3));
            const double A = T * eps, B = (sig + sigmaU) / 2.0;
            const double P = operand(), dG = operand(), PInt = operand() * 1e-12, sign = random() % 2 ? 1.0 : -1.0;
            const double keep = (A - B) / (A + B), drive = sign / (h * s * (A + B));
            const double loss = sig * sigmaU / (eps0 * eps * (A + B));
            return Form{((A - B) * P + sign * dG / (h * s) - sig * sigmaU * PInt / (eps0 * eps)) / (A + B),
                        keep * P + drive * dG - loss * PInt,
                        std::fabs(keep * P) + std::fabs(drive * dG) + std::fabs(loss * PInt)};
        }};
    for (const auto& form : forms) {
        int differing = 0;
        const int samples = 200000;
        for (int n = 0; n < samples; ++n) {
            const Form f = form();
            const float quotient = static_cast<float>(f.quotient), factors = static_cast<float>(f.factors);
            if (quotient == factors) continue;
            ++differing;
            const float magnitude = std::fabs(quotient);
            const double unit = static_cast<double>(std::nextafter(magnitude, INFINITY)) - magnitude;
            ASSERT_LE(std::fabs(static_cast<double>(factors) - quotient), unit + std::exp2(-48) * f.termSize)
                << quotient << " " << factors;
        }
        EXPECT_LT(differing, samples / 1000);
        std::printf("%d of %d stored values differ from the quotient form\n", differing, samples);
    }
}

}  // namespace
}  // namespace velmora::testing
