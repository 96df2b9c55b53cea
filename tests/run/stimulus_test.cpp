#include <gtest/gtest.h>

#include <cmath>

#include "tests/run/run_fixture.h"
#include "velmora/driver/stimulus.h"
#include "velmora/driver/time_loop.h"

namespace velmora {
namespace {

class Stimulus : public testing::SmallRun {
protected:
    // A 4^3 box; a sine burst of 1 GHz and two half-periods from t0 = 0, dt = 0.1 ns.
    void SetUp() override {
        testing::SmallRun::SetUp();
        build(4, 4, 4, 1);
        config.dt = 1e-10f;
        config.stimulusType = 0;
        config.stimulusAmplitude = 1.0f;
        config.stimulusStart = 0.0f;
        config.stimulusFrequency = 1e9f;
        config.stimulusShape = 2.0f;
        config.stimulusComponent = 2;
        scene.transmitterCells = {{1, 2, 3}, {0, 0, 0}};
        stimulus.stimulusPeak = computeStimulusPeak();
    }

    static constexpr float untouched = -7.0f;

    // Injects the stimulus of `step` into cells preset to `untouched`; true when imposed.
    bool imposedAt(int step) {
        for (const TransmitterCell& cell : scene.transmitterCells) fields.Ez[cell.x][cell.y][cell.z] = untouched;
        injectStimulus(stepTime(step));
        const float first = fields.Ez[1][2][3];
        EXPECT_EQ(first, fields.Ez[0][0][0]) << "every transmitter cell gets the same value";
        return first != untouched;
    }
};

TEST_F(Stimulus, SineBurstIsImposedOnlyInItsPositiveHalfWave) {
    const double scale = 1e-10 / (0.01 * 0.01 * 0.01);
    EXPECT_FLOAT_EQ(stimulus.stimulusPeak, static_cast<float>(scale));
    for (int step = 0; step < 12; ++step) {
        const bool expected = step >= 1 && step <= 4;
        EXPECT_EQ(imposedAt(step), expected) << "step " << step;
        if (expected) {
            EXPECT_EQ(fields.Ez[1][2][3], stimulus.stimulusValue);
        }
    }
    // After the burst window has closed the waveform is 0.
    EXPECT_EQ(stimulus.stimulusValue, 0.0f);
}

TEST_F(Stimulus, ValueReplacesTheFieldAndIsScaledByTheCellVolume) {
    ASSERT_TRUE(imposedAt(2));
    const double expected = std::sin(2.0 * 3.141592653589793 * 1e9 * static_cast<double>(stepTime(2))) * 1e-10 /
                            (static_cast<double>(0.01f) * 0.01f * 0.01f);
    EXPECT_FLOAT_EQ(fields.Ez[1][2][3], static_cast<float>(expected));
}

TEST_F(Stimulus, UnknownTypeGivesZerosAndImposesNothing) {
    config.stimulusType = 7;
    stimulus.stimulusPeak = computeStimulusPeak();
    EXPECT_EQ(stimulus.stimulusPeak, 0.0f);
    for (int step = 0; step < 10; ++step) {
        EXPECT_FALSE(imposedAt(step));
        EXPECT_EQ(stimulus.stimulusValue, 0.0f);
    }
}

TEST_F(Stimulus, PeaksAreTheMaximaOfTheirWaveforms) {
    // Gaussian: the value at its centre; power-exponential: the maximum at tau = N/f.
    config.stimulusType = 2;
    config.stimulusFrequency = 1e-10f;  // width in seconds
    config.stimulusStart = 5e-10f;
    const double scale = 1e-10 / (static_cast<double>(0.01f) * 0.01f * 0.01f);
    EXPECT_FLOAT_EQ(computeStimulusPeak(), static_cast<float>(waveformValue(5e-10f) * scale));
    config.stimulusType = 3;
    config.stimulusFrequency = 2e9f;
    config.stimulusShape = 3.0f;
    config.stimulusStart = 0.0f;
    const float atMaximum = static_cast<float>(3.0 / 2e9);
    EXPECT_NEAR(computeStimulusPeak(), waveformValue(atMaximum) * scale, 1e-6 * computeStimulusPeak());
    EXPECT_EQ(waveformValue(-1e-12f), 0.0);  // before t0
}

TEST_F(Stimulus, GaussianIsImposedWithinAboutFourSigma) {
    config.stimulusType = 2;
    config.stimulusFrequency = 1e-9f;
    config.stimulusStart = 6e-9f;
    stimulus.stimulusPeak = computeStimulusPeak();
    // exp(-x^2/2) = 1e-4 at x = 4.29 standard deviations.
    EXPECT_TRUE(imposedAt(18));   // 4.2 sigma before the centre
    EXPECT_FALSE(imposedAt(16));  // 4.4 sigma before the centre
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The sources for radio work: the Gaussian-modulated sine and the soft source.
class RadioSource : public testing::SmallRun {
protected:
    void SetUp() override {
        testing::SmallRun::SetUp();
        build(4, 4, 4, 1);
        config.dt = 1e-11f;
        config.stimulusType = 4;
        config.stimulusAmplitude = 2.0f;
        config.stimulusStart = 5e-10f;
        config.stimulusFrequency = 2.4e9f;
        config.stimulusShape = 1e9f;   // bandwidth
        config.stimulusComponent = 5;  // soft, E_z
        scene.transmitterCells = {{1, 2, 3}};
        stimulus.stimulusPeak = computeStimulusPeak();
    }
    static double modulatedGaussian(double t) {
        const double width = std::sqrt(2.0 * std::log(2.0)) / (3.141592653589793 * 1e9);
        const double tau = t - static_cast<double>(5e-10f);
        return 2.0 * std::exp(-tau * tau / (2.0 * width * width)) * std::sin(2.0 * 3.141592653589793 * 2.4e9f * tau);
    }
    static double scale() { return 1e-11 / (static_cast<double>(0.01f) * 0.01f * 0.01f); }
};

TEST_F(RadioSource, ModulatedGaussianFollowsItsFormula) {
    for (int step : {0, 20, 43, 50, 57, 90}) {
        const float time = stepTime(step);
        EXPECT_NEAR(waveformValue(time), modulatedGaussian(time), 1e-12) << "step " << step;
    }
    EXPECT_FLOAT_EQ(stimulus.stimulusPeak, static_cast<float>(2.0 * scale()));
    // Half the amplitude spectrum's peak lies bandwidth/2 from the centre frequency:
    // exp(-(2 pi s B/2)^2/2) = 1/2.
    const double width = std::sqrt(2.0 * std::log(2.0)) / (3.141592653589793 * 1e9);
    EXPECT_NEAR(std::exp(-std::pow(2.0 * 3.141592653589793 * width * 0.5e9, 2) / 2.0), 0.5, 1e-12);
}

TEST_F(RadioSource, SoftSourceAddsTheStimulusToTheField) {
    for (int step : {30, 47, 52}) {  // positive and negative values
        fields.Ez[1][2][3] = 0.25f;
        injectStimulus(stepTime(step));
        EXPECT_FLOAT_EQ(stimulus.stimulusValue, static_cast<float>(modulatedGaussian(stepTime(step)) * scale()));
        EXPECT_EQ(fields.Ez[1][2][3], static_cast<float>(0.25 + static_cast<double>(stimulus.stimulusValue)));
    }
    // Far from the peak the value is tiny but still added: the field goes on evolving.
    fields.Ez[1][2][3] = 0.25f;
    injectStimulus(stepTime(0));
    EXPECT_EQ(fields.Ez[1][2][3], static_cast<float>(0.25 + static_cast<double>(stimulus.stimulusValue)));
}

TEST_F(RadioSource, WholeWaveHardSourceReplacesBothSignsAndPlainComponentsKeepTypeFourSilent) {
    config.stimulusComponent = 8;  // hard, E_z, whole wave
    int positive = 0, negative = 0;
    for (int step = 30; step < 70; ++step) {
        fields.Ez[1][2][3] = -7.0f;
        injectStimulus(stepTime(step));
        if (std::fabs(stimulus.stimulusValue) > 1e-4 * stimulus.stimulusPeak) {
            EXPECT_EQ(fields.Ez[1][2][3], stimulus.stimulusValue);
            (stimulus.stimulusValue > 0 ? positive : negative) += 1;
        } else {
            EXPECT_EQ(fields.Ez[1][2][3], -7.0f);
        }
    }
    EXPECT_GT(positive, 5);
    EXPECT_GT(negative, 5);
    // Component 2: type 4 is a type without a waveform, as for the configuration file.
    config.stimulusComponent = 2;
    EXPECT_EQ(computeStimulusPeak(), 0.0f);
    EXPECT_EQ(waveformValue(stepTime(50)), 0.0);
}

}  // namespace
}  // namespace velmora
