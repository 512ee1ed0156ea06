// Image stabilisation (IS, is_ctrl 0x2300, window 0x2324-0x2330): cuts the stabilisation
// window out of the 4:2:2 picture; the window decides the size of every picture after it.
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"

namespace algmod {

class Isp64Is : public IspStage {
public:
    Isp64Is(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;

    // The window as programmed (low 14 bits of each active register).
    struct Window {
        int ox = 0;
        int oy = 0;
        int width = 0;
        int height = 0;
    };
    const Window& window() const { return window_; }
    // The window limited to the picture that reaches the stage (set by initMain).
    const Window& cut() const { return cut_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return true; }
    void rewriteOutputFormat(ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    int isCtrl_ = 0;
    Window window_;
    Window cut_;
};

}  // namespace algmod
