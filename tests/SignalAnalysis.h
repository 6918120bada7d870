#pragma once

// Measurements on rendered audio: what a listener would notice, in numbers.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace analysis
{
using Signal = std::vector<float>;

inline double centsBetween (double frequency, double reference)
{
    return 1200.0 * std::log2 (frequency / reference);
}

inline double noteFrequency (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

inline int toSamples (double seconds, double sampleRate)
{
    return (int) std::lround (seconds * sampleRate);
}

// One channel, or the sum of all channels, of a stretch of a buffer.
inline Signal channel (const juce::AudioBuffer<float>& buffer, int channelIndex, int start = 0, int length = -1)
{
    if (length < 0)
        length = buffer.getNumSamples() - start;

    const auto* data = buffer.getReadPointer (channelIndex, start);
    return Signal (data, data + length);
}

inline Signal monoSum (const juce::AudioBuffer<float>& buffer, int start = 0, int length = -1)
{
    auto sum = channel (buffer, 0, start, length);

    for (int c = 1; c < buffer.getNumChannels(); ++c)
    {
        const auto other = channel (buffer, c, start, length);

        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] += other[i];
    }

    return sum;
}

inline Signal slice (const Signal& x, size_t start, size_t length)
{
    start = std::min (start, x.size());
    length = std::min (length, x.size() - start);
    return Signal (x.begin() + (long) start, x.begin() + (long) (start + length));
}

inline double rms (const Signal& x)
{
    double sum = 0.0;

    for (float v : x)
        sum += (double) v * v;

    return x.empty() ? 0.0 : std::sqrt (sum / (double) x.size());
}

// Index of the last sample that is not exactly zero, or -1 for total silence.
inline int lastNonZeroSample (const juce::AudioBuffer<float>& buffer)
{
    for (int i = buffer.getNumSamples(); --i >= 0;)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            if (buffer.getSample (c, i) != 0.0f)
                return i;

    return -1;
}

//==============================================================================
// Sum over the window of the squared difference between the signal and itself
// delayed by lag (the difference function of the YIN pitch detector).
inline double differenceAt (const Signal& x, int lag, int window)
{
    double sum = 0.0;

    for (int n = 0; n < window; ++n)
    {
        const double d = (double) x[(size_t) n] - (double) x[(size_t) (n + lag)];
        sum += d * d;
    }

    return sum;
}

// Offset in -0.5..0.5 of the vertex of the parabola through three points.
inline double parabolicOffset (double left, double centre, double right)
{
    const double denominator = left - 2.0 * centre + right;
    return denominator > 0.0 ? std::clamp (0.5 * (left - right) / denominator, -0.5, 0.5) : 0.0;
}

// Fundamental frequency of a steady stretch, looked for between minHz and
// maxHz (which may be generous: octave errors stay visible). The period is
// found with the YIN detector (the shortest lag whose normalised difference
// comes close to the best one), then refined over as many whole periods as
// the stretch holds, so that short periods are measured to a small fraction
// of a sample.
inline double fundamentalFrequency (const Signal& x, double sampleRate, double minHz, double maxHz)
{
    const int maxLag = (int) std::ceil (sampleRate / minHz);
    const int minLag = std::max (2, (int) std::floor (sampleRate / maxHz));
    const int window = std::min ((int) x.size() - maxLag - 1, 2 * maxLag);

    if (window <= 0 || minLag >= maxLag)
        return 0.0;

    // Cumulative-mean-normalised difference, 1 at lag 0.
    std::vector<double> normalised ((size_t) maxLag + 2, 1.0);
    double runningSum = 0.0;

    for (int lag = 1; lag <= maxLag + 1; ++lag)
    {
        const double d = differenceAt (x, lag, window);
        runningSum += d;
        normalised[(size_t) lag] = runningSum > 0.0 ? d * lag / runningSum : 1.0;
    }

    double best = 1.0e9;

    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::min (best, normalised[(size_t) lag]);

    int lag = minLag;

    while (lag < maxLag && normalised[(size_t) lag] > best + 0.1)
        ++lag;

    while (lag < maxLag && normalised[(size_t) lag + 1] < normalised[(size_t) lag])
        ++lag;

    const double coarsePeriod = lag + parabolicOffset (normalised[(size_t) lag - 1], normalised[(size_t) lag],
                                                       normalised[(size_t) lag + 1]);

    // Refine: the difference function dips at every multiple of the period.
    // Doubling the multiple step by step keeps each search within a sample or
    // two of the dip, however far out it ends.
    const int refineWindow = std::max (window / 2, 1);
    double period = coarsePeriod;

    for (int multiple = 2; multiple * period + refineWindow + 4.0 < (double) x.size(); multiple *= 2)
    {
        const int centre = (int) std::lround (multiple * period);
        int bestLag = centre;
        double bestDifference = differenceAt (x, centre, refineWindow);

        for (int candidate = centre - 3; candidate <= centre + 3; ++candidate)
        {
            const double d = differenceAt (x, candidate, refineWindow);

            if (d < bestDifference)
            {
                bestDifference = d;
                bestLag = candidate;
            }
        }

        const double offset = parabolicOffset (differenceAt (x, bestLag - 1, refineWindow), bestDifference,
                                               differenceAt (x, bestLag + 1, refineWindow));
        period = (bestLag + offset) / multiple;
    }

    return sampleRate / period;
}

// The signal divided by its own moving RMS level (centred window): a slow
// swell or gate no longer pulls the period measurement, the waveform stays.
inline Signal levelFlattened (const Signal& x, int windowLength)
{
    std::vector<double> prefix (x.size() + 1, 0.0);

    for (size_t i = 0; i < x.size(); ++i)
        prefix[i + 1] = prefix[i] + (double) x[i] * x[i];

    Signal y (x.size());
    const auto half = (size_t) std::max (1, windowLength / 2);

    for (size_t i = 0; i < x.size(); ++i)
    {
        const size_t from = i > half ? i - half : 0;
        const size_t to = std::min (x.size(), i + half);
        const double level = std::sqrt ((prefix[to] - prefix[from]) / (double) (to - from));
        y[i] = level > 0.0 ? (float) (x[i] / level) : 0.0f;
    }

    return y;
}

// Pitch over time: the fundamental of successive frames, in cents from a reference.
inline std::vector<double> pitchTrack (const Signal& x, double sampleRate, double reference,
                                       int frameLength, int hop)
{
    std::vector<double> cents;

    for (size_t start = 0; start + (size_t) frameLength <= x.size(); start += (size_t) hop)
    {
        const auto frame = slice (x, start, (size_t) frameLength);
        const double f = fundamentalFrequency (frame, sampleRate, reference / 1.5, reference * 1.5);
        cents.push_back (centsBetween (f, reference));
    }

    return cents;
}

//==============================================================================
// Magnitude of the Hann-windowed spectrum at one frequency, normalised so a
// sine of amplitude a at that frequency gives a / 4.
inline double magnitudeAt (const Signal& x, double frequency, double sampleRate)
{
    const double pi = juce::MathConstants<double>::pi;
    const auto rotation = std::polar (1.0, -2.0 * pi * frequency / sampleRate);
    const auto windowRotation = std::polar (1.0, 2.0 * pi / (double) x.size());
    std::complex<double> phasor (1.0, 0.0), windowPhasor (1.0, 0.0), sum;

    for (float v : x)
    {
        const double hann = 0.5 - 0.5 * windowPhasor.real();
        sum += (double) v * hann * phasor;
        phasor *= rotation;
        windowPhasor *= windowRotation;
    }

    return std::abs (sum) / (double) x.size();
}

// Root-mean-square spectral magnitude over a band, sampled in steps: for
// broadband sound that falls between the harmonics of a note.
inline double bandMagnitude (const Signal& x, double lowHz, double highHz, double stepHz, double sampleRate)
{
    double power = 0.0;
    int count = 0;

    for (double f = lowHz; f <= highHz; f += stepHz, ++count)
    {
        const double m = magnitudeAt (x, f, sampleRate);
        power += m * m;
    }

    return count > 0 ? std::sqrt (power / count) : 0.0;
}

// The frequency of the strongest component between two frequencies, looked
// for in the given steps.
inline double dominantFrequency (const Signal& x, double lowHz, double highHz, double stepHz, double sampleRate)
{
    double best = lowHz, bestMagnitude = -1.0;

    for (double f = lowHz; f <= highHz; f += stepHz)
    {
        const double magnitude = magnitudeAt (x, f, sampleRate);

        if (magnitude > bestMagnitude)
        {
            bestMagnitude = magnitude;
            best = f;
        }
    }

    return best;
}

// Largest magnitude between two frequencies, looked at in 1 Hz steps.
inline double peakMagnitudeBetween (const Signal& x, double lowHz, double highHz, double sampleRate)
{
    return magnitudeAt (x, dominantFrequency (x, lowHz, highHz, 1.0, sampleRate), sampleRate);
}

// Root-mean-square level of successive frames.
inline Signal frameLevels (const Signal& x, int frameLength)
{
    Signal levels;

    for (size_t start = 0; start + (size_t) frameLength <= x.size(); start += (size_t) frameLength)
        levels.push_back ((float) rms (slice (x, start, (size_t) frameLength)));

    return levels;
}

} // namespace analysis
