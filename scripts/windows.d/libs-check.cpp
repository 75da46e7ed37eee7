// The libraries built for Windows, tried under Wine as the program uses them (scripts/windows.d/
// libs-check builds and runs this): OpenCV separates two touching discs, Tesseract reads a
// rendered scale-bar label, HDF5 writes a dataset and reads it back.
//   libs-check.exe TESSDATA_FOLDER LABEL.pgm SCRATCH.h5 NOT_HDF5_FILE
#include <hdf5.h>
#include <leptonica/allheaders.h>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

// Two discs that overlap: one blob to a threshold, two particles after the watershed.
int separatedDiscs()
{
    // Dark discs on a light ground. Their centres lie 58 pixels apart and their radii add up to
    // 64, so they overlap by 6.
    cv::Mat grey(120, 200, CV_8UC1, cv::Scalar(200));
    cv::circle(grey, {70, 60}, 34, cv::Scalar(40), cv::FILLED);
    cv::circle(grey, {128, 60}, 30, cv::Scalar(40), cv::FILLED);
    cv::Mat binary;
    // Inverted, so that the dark discs become the foreground; Otsu's method picks the threshold
    // and the 0 given is ignored.
    cv::threshold(grey, binary, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    cv::Mat distance;
    cv::distanceTransform(binary, distance, cv::DIST_L2, 5);
    double highest = 0;
    cv::minMaxLoc(distance, nullptr, &highest);
    cv::Mat peaks;
    // The distance peaks near 34 and 30 in the discs but is only about 13.5 at the neck between
    // them. A cut near 24 therefore keeps a core of each disc and parts the two.
    cv::threshold(distance, peaks, 0.7 * highest, 255, cv::THRESH_BINARY);
    // connectedComponents takes 8-bit pictures, and the distances are floats.
    peaks.convertTo(peaks, CV_8U);
    cv::Mat markers;
    // The count includes the background's label 0, hence the 1 taken off.
    const int seeds = cv::connectedComponents(peaks, markers, 8, CV_32S) - 1;
    // 1 marks the sure background, 0 the band around the discs that the watershed decides.
    markers += 1;
    cv::Mat background;
    // Three rounds of the default 3x3 kernel grow the blob by 3 pixels, so the sure background
    // starts clear of the discs' edges.
    cv::dilate(binary, background, cv::Mat(), {-1, -1}, 3);
    markers.setTo(0, (background > 0) & (peaks == 0));
    cv::Mat colour;
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    cv::watershed(colour, markers);
    // The watershed marks its dividing lines -1 and the background keeps 1, so only labels above 1
    // are particles.
    std::set<int> regions;
    for (int y = 0; y < markers.rows; ++y)
        for (int x = 0; x < markers.cols; ++x)
            if (markers.at<int>(y, x) > 1)
                regions.insert(markers.at<int>(y, x));
    std::printf("OpenCV %s: %d seeds, %zu particles after the watershed\n", CV_VERSION, seeds,
                regions.size());
    return regions.size() == 2 ? 0 : 1;
}

// Recognised text ends in line breaks, which would spoil the exact comparison in readLabel.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

int readLabel(const char* tessdata, const char* label)
{
    tesseract::TessBaseAPI api;
    if (api.Init(tessdata, "eng") != 0) {
        std::printf("Tesseract: no eng data in %s\n", tessdata);
        return 1;
    }
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api.SetVariable("tessedit_char_whitelist", "0123456789. nmuµ");
    Pix* pix = pixRead(label);
    if (pix == nullptr) {
        std::printf("Leptonica: cannot read %s\n", label);
        return 1;
    }
    api.SetImage(pix);
    // The caller owns this buffer and frees it with delete[]. A null result becomes an empty
    // string, which fails the check.
    const std::unique_ptr<char[]> text(api.GetUTF8Text());
    const std::string read = trimmed(text ? text.get() : "");
    pixDestroy(&pix);
    api.End();
    std::printf("Tesseract %s, Leptonica %s: read \"%s\"\n", api.Version(), getLeptonicaVersion(),
                read.c_str());
    return read == "500 nm" ? 0 : 1;
}

int roundTrip(const char* path, const char* notHdf5)
{
    // Silences HDF5's own error printing, for the last open below is meant to fail; failures show
    // only in the returned values.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const std::array<float, 6> written{1.5f, -2.f, 3.25f, 0.f, 1e6f, -7.5f};
    hid_t file = H5Fcreate(path, H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hsize_t dims[2] = {2, 3};
    hid_t space = H5Screate_simple(2, dims, nullptr);
    hid_t data = H5Dcreate2(file, "/picture", H5T_NATIVE_FLOAT, space, H5P_DEFAULT, H5P_DEFAULT,
                            H5P_DEFAULT);
    herr_t wrote = H5Dwrite(data, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, written.data());
    // The dataset, the space and the file are all closed before the file is opened again, so that
    // the read starts from a finished file.
    H5Dclose(data);
    H5Sclose(space);
    H5Fclose(file);

    // Starts as zeros, so a read that delivers nothing cannot match what was written.
    std::array<float, 6> read{};
    file = H5Fopen(path, H5F_ACC_RDONLY, H5P_DEFAULT);
    data = H5Dopen2(file, "/picture", H5P_DEFAULT);
    herr_t gotBack = H5Dread(data, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, read.data());
    H5Dclose(data);
    H5Fclose(file);
    const hid_t wrong = H5Fopen(notHdf5, H5F_ACC_RDONLY, H5P_DEFAULT);
    unsigned major = 0, minor = 0, release = 0;
    H5get_libversion(&major, &minor, &release);
    // HDF5 reports failure as a negative value. The floats are stored in their native type, so
    // they must come back exactly equal.
    const bool same = wrote >= 0 && gotBack >= 0 && read == written;
    std::printf("HDF5 %u.%u.%u: 2x3 floats %s; a text file opens as %lld\n", major, minor, release,
                same ? "written and read back alike" : "NOT read back alike",
                static_cast<long long>(wrong));
    return same && wrong < 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: libs-check TESSDATA LABEL.pgm SCRATCH.h5 NOT_HDF5\n");
        return 2;
    }
    // Each check returns 0 or 1, so the sum counts the failures, and all three run even when one
    // fails.
    const int failures =
        separatedDiscs() + readLabel(argv[1], argv[2]) + roundTrip(argv[3], argv[4]);
    std::printf(failures == 0 ? "every library works\n" : "%d check(s) failed\n", failures);
    return failures == 0 ? 0 : 1;
}
