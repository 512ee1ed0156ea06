// Block-matching chroma noise reduction (instance "CNR2", no registers; switched by the
// process-wide cnr2_enable, cnr2_strength and cnr2_max_noise_level): the RGB picture at
// 10 bits through the block-matching denoiser, or only cut to 10 bits when it is off.
#pragma once

#include <string>

#include "isp_core/cnr2/src/default/cnr2_kernel.h"
#include "isp_core/cnr2/src/default/cnr2_sensor_record.h"
#include "isp_core/common/isp_stage.h"

namespace algmod {

class IspCNR2 : public IspStage {
public:
    IspCNR2(const std::string& name, globalRegiVari* registers);

    // Directory of "sensor.inf"; the working directory unless set.
    void setSensorDirectory(const std::string& directory) { sensorDirectory_ = directory; }
    // No per-image section and no registers.
    void configureForImage(int imageNumber) override { (void)imageNumber; }
    const cnr2::SensorRecord& sensorRecord() const { return sensor_; }

protected:
    void decodeRegisters() override {}
    // Always processes: with the denoiser off every sample still loses its lowest six bits.
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    void runDenoiser(const cnr2::Params& params, const uint16_t* picture, uint16_t* result, int width, int height);

    std::string sensorDirectory_;
    cnr2::SensorRecord sensor_;
};

}  // namespace algmod
