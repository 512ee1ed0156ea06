// 3-D temporal denoise (instance "Denoise3D", ISP_DENOISE3D_CTRL .. ISP_DENOISE3D_AVERAGE
// 0x3700-0x3750): edge-aware recursive row and column filters and a motion-steered blend
// with the previous frame's output, written back into every Bayer site by the strength.
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_files.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_params.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_registers.h"

namespace algmod {

// In driver mode (denoise3dDriverMode, set by the DENOISE3D reader) the parameters come from
// the process-wide values and the sensor gain, with the register log holding them; without
// it, from the register fields. Across frames the stage keeps only files (see
// denoise_3d_files.h), register 0x3750 and denoise3dFrameCount of the record.
class IspDenoise3D : public IspStage {
public:
    IspDenoise3D(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;

    // Directory of the state files; the working directory unless set.
    void setStateDirectory(const std::string& directory) { files_ = dnr3d::StateFiles(directory); }

    const dnr3d::Params& params() const { return params_; }  // of the last enabled frame

protected:
    void decodeRegisters() override;
    // Always runs: the frame counter moves on disabled frames too.
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    void loadParameters();
    void rotateSensorInfo(int width, int height, uint32_t frameAverage);
    int frameNumber() const;

    dnr3d::RegisterWords words_;
    dnr3d::Params params_;
    dnr3d::SensorInfo current_, last_, lastLast_;
    dnr3d::StateFiles files_;
};

}  // namespace algmod
