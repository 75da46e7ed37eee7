#pragma once

#include "analysis/Particles.h"

#include <array>
#include <memory>
#include <mutex>
#include <opencv2/core/mat.hpp>

// Inside the analysis library only: the picture as the particle finder sees it.
namespace analysis {

// Where the particles' signal sits, for one polarity, in grey levels of the flattened picture.
struct SignalLevels {
    float background = 0; // the background's typical signal (near 0)
    float noise = 1;      // the background's standard deviation after denoising
    float particle = 0;   // a typical particle's signal
    float top = 1;        // the signal that slider position 255 stands for
    int automatic = 128;  // the automatic threshold, 0..255
    float thresholdSignal(int position) const
    {
        return background + position / 255.f * (top - background);
    }
};

struct ParticleFinder::Prepared {
    cv::Rect area;    // the picture above its data bar: the only place particles are sought
    cv::Rect dataBar; // empty when none
    QSize pictureSize;
    cv::Mat denoised; // CV_16U, 256 x the smoothed grey of `area`
    float denoiseSigma = 1;
    int block = 16; // the background's grid step
    // The background for dark and for bright particles, on a coarse grid already spread to the
    // area's width: rows at the centres of the grid's rows.
    std::array<cv::Mat, 2> background;
    // Where the particles' contrast follows the light, the signal is scaled to the light's
    // typical level: on the same grid as `background`, or empty for none.
    std::array<cv::Mat, 2> gain;
    std::array<SignalLevels, 2> levels;
    Polarity polarity = Polarity::Dark;
    FindProblem problem = FindProblem::None;

    // The particles' signal (particles positive) over `roi` of `area`, CV_32F, grey levels,
    // into `out`, reusing its memory where it fits.
    void signal(Polarity polarity, const cv::Rect& roi, cv::Mat& out) const;

    // The picture-sized buffers of one find, kept for the next: fresh pages of memory are
    // costly to map, and a slider asks for one find after another.
    struct Scratch {
        cv::Mat signal; // CV_32F
        cv::Mat mask;   // CV_8U
        cv::Mat labels; // CV_32S
    };
    // Lends one find the kept buffers, or new ones while another find holds them, and keeps
    // them again afterwards however the find ends.
    class ScratchLoan {
      public:
        explicit ScratchLoan(const Prepared& prepared);
        ~ScratchLoan();
        ScratchLoan(const ScratchLoan&) = delete;
        ScratchLoan& operator=(const ScratchLoan&) = delete;
        Scratch* operator->() const { return m_scratch.get(); }

      private:
        const Prepared& m_prepared;
        std::unique_ptr<Scratch> m_scratch;
    };

  private:
    mutable std::mutex m_scratchLock;
    mutable std::unique_ptr<Scratch> m_scratch;
};

inline int polarityIndex(Polarity p) { return p == Polarity::Dark ? 0 : 1; }

// The costly part: fills `prepared` from the grey picture. False when cancelled.
bool preparePicture(const cv::Mat& grey, ParticleFinder::Prepared& prepared,
                    const Progress& progress);

} // namespace analysis
