// Stage skeleton: the intermediate base of every pipeline stage (namespace algmod). It runs
// the sequence all stages share; a stage supplies its registers, its checks and its
// algorithm through the hooks below.
//
// Sequence, per frame (the pipeline builds every stage afresh):
//   configure()   decodeRegisters(), then printRegisters() when the profile asks for it.
//   initMain()    configure the logger, register the module name, accept only images
//                 without a window plane, checkInputFormat(), rewriteOutputFormat(),
//                 create the output image and createOwnedImages(), INFO initFinished.
//   procMain()    copy ImageNumber/fieldNumber (profile), INFO size lines,
//                 configureForImage(n) for n > 1, INFO image-number line, then
//                 compute() when isEnabled(), else INFO bypass line and a copy of the
//                 input (Image::assign); INFO procFinished; pushOutput().
//   shutdown(), deinitMain()  only releaseMain(): a shutdown is not passed on.
//   releaseMain() deletes the output image and calls releaseOwnedImages().
//
// Hooks:
//   REQUIRED decodeRegisters()   read the block's registers into the stage's config struct
//                                (decodeFields with the stage's field table) and derive
//                                the enable flag, Bayer pattern code and shifts.
//   REQUIRED isEnabled()         whether compute() runs for this frame.
//   REQUIRED compute(in, out)    the algorithm; takes the decoded config, not the record.
//   OPTIONAL printRegisters()    the stage's register lines (printFields); default none.
//   OPTIONAL checkInputFormat()  FATAL checks of the incoming format, built from
//                                requireEqualBitRanges, requireGrayscale, requireLumaDepth.
//   OPTIONAL rewriteOutputFormat(info)  turn the incoming info into the output format.
//   OPTIONAL createOwnedImages(info) / releaseOwnedImages()  further images (work, gain);
//                                hold them in std::unique_ptr so the destructor frees them.
//   OPTIONAL configureForImage(n)  per-image settings; default decodes the registers again
//                                and prints them. Stages with a per-image section read it
//                                with readFieldKeys, derive again and printRegisters().
//
// Declaration, once, in the constructor: what compute() writes of the output image
// (OutputWrites, vpp_core/image_component.h). OutputWrites::EverySample: every sample of
// every colour plane's picture area, for every size the stage accepts (1x1, odd widths, the
// last column and row), before compute() reads any (the bypass copies them all anyway); the
// output's picture area is then not cleared when it is made. A stage that writes only part
// of its output (a window, some planes), or has not been shown to write all of it, keeps
// OutputWrites::Part, the default (naming the part where it says so): the whole output is
// cleared. An input of another size than the stage
// was set up for gets a cleared output all the same. Tests hold stages to it: with the
// marker of unwritten storage on, a sample compute() leaves shows in the stage's output.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "driver/shared/register_file.h"
#include "vpp_core/image.h"
#include "vpp_core/image_info.h"
#include "vpp_core/processing_module.h"

namespace algmod {

// Which INFO size lines procMain prints before the algorithm.
enum class SizeLines {
    InputOutput,  // "input wxh  = %d x %d", "output wxh = %d x %d", then "ImageNumber = %d"
    ImageSize,    // "input image size = %d x %d", then "Start processing ..."
    None,
};

// The stage's own texts and choices within the common sequence.
struct StageProfile {
    const char* initFinished;  // e.g. "===> IspDpcc::initMain finished"
    const char* procFinished;  // e.g. "===> IspDpcc::procMain finished"
    const char* bypass;        // e.g. "DPCC disabled."
    SizeLines sizeLines = SizeLines::InputOutput;
    bool printRegistersOnConfigure = false;
    bool copyImageNumbers = true;  // copy ImageNumber and fieldNumber into the output
};

// Bayer pattern code of the frame (0 RGGB, 1 GRBG, 2 GBRG, 3 BGGR): ISP_ACQ_PROP bits 3-4,
// with bit 1 flipped by an odd active vertical and bit 0 by an odd horizontal output offset.
int bayerPatternCode(const globalRegiVari& registers);

class IspStage : public ProcessingModule {
public:
    IspStage(const std::string& name, globalRegiVari* registers, const StageProfile& profile,
             OutputWrites outputWrites = OutputWrites::Part);
    ~IspStage() override;  // deletes the output image

    void configure() override;
    void initMain(ImageInfo& info) override;
    void procMain(Image* input) override;
    void shutdown() override;
    void deinitMain() override;
    void releaseMain() override;

    virtual void configureForImage(int imageNumber);
    virtual void printRegisters() {}

protected:
    virtual void decodeRegisters() = 0;
    virtual bool isEnabled() const = 0;
    virtual void compute(const Image& input, Image& output) = 0;
    virtual void checkInputFormat(const ImageInfo& info) { (void)info; }
    virtual void rewriteOutputFormat(ImageInfo& info) { (void)info; }
    virtual void createOwnedImages(const ImageInfo& outputFormat) { (void)outputFormat; }
    virtual void releaseOwnedImages() {}

    // Format checks; each failure is a FATAL line.
    void requireEqualBitRanges(const ImageInfo& info) const;
    void requireGrayscale(const ImageInfo& info) const;
    void requireLumaDepth(const ImageInfo& info, std::initializer_list<int> depths) const;
    // Both pictures RGB and of one size (the RGB filters that write their output in place of
    // their input's samples).
    void requireRgbOfOneSize(const Image& input, const Image& output) const;

    // An output made for the format initMain saw needs all its samples cleared before a
    // compute() that writes every sample meets an input of another layout (for stages with
    // their own procMain; the skeleton's does it).
    void clearOutputUnlessSetUpFor(const Image& input);

    const globalRegiVari& registerFile() const { return *registers_; }
    globalRegiVari& registerFile() { return *registers_; }
    int bayerPatternCode() const { return algmod::bayerPatternCode(*registers_); }

private:
    void printSizeLines(const Image& input) const;

    globalRegiVari* registers_;  // borrowed from the simulator context
    StageProfile profile_;
    OutputWrites outputWrites_;
    ImageInfo setUpFor_;  // the input format initMain made the output for
};

}  // namespace algmod
