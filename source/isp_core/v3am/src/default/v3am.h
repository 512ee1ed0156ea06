// 3A statistics and firmware simulation (3AM, 0x26A0-0x26BC): block means of the Bayer
// channels and, with V3AM_enable, a built-in AE/AWB/CCM/LSC firmware whose exposure and
// white-balance gains multiply the picture handed on.
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/v3am/src/default/v3am_statistics.h"

namespace algmod {

// Every frame the input is copied to the output. With V3AM_enable the firmware
// initialisation programs the window (replacing the registers' one), the statistics run
// on the second input (the companding output, the same picture as the chain input) and
// write the two sample files, the firmware turns the block sums into gains and the
// simulation multiplies the output by them. Without it the statistics run only when the
// registers enable them, which nothing in a run does.
class Isp64V3am : public IspStage {
public:
    Isp64V3am(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;

    // The image the statistics read; without one they read the chain input.
    void setSideInput(const Image* image) { sideInput_ = image; }
    // Directory of the sample files ("" for the working directory).
    void setDumpDirectory(const std::string& directory) { dumpDirectory_ = directory; }

    const v3am::BlockWindow& window() const { return window_; }
    int patternCode() const { return patternCode_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return true; }  // the picture is always handed on through compute
    void checkInputFormat(const ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    int sensorId() const;
    v3am::BlockSums measure(const Image& picture);
    void runFirmware(const v3am::BlockSums& sums, const Image& input, Image& output);

    v3am::BlockWindow window_;
    int patternCode_ = 0;
    const Image* sideInput_ = nullptr;  // borrowed from "Compand"
    std::string dumpDirectory_;
};

}  // namespace algmod
