// Frame <-> field steps: split a frame into its top and bottom fields, or
// weave two fields back into a frame.
#pragma once

#include "vpp_core/converter_module/conversion_function.h"
#include "vpp_core/logger.h"

// "top" for 0, "bottom" for 1, "unknown" for -1, "invalid" otherwise.
const char* fieldParityName(int parity);

// Frame n gives field 2n - 1 (rows 0, 2, ..., field number 0) and then, from
// the same frame, field 2n (rows 1, 3, ..., field number 1).
class FrameToField : public ConversionFunction {
public:
    void convert(const Image& frame, Image& field) override;
    bool copiesFrameInfo() const override { return false; }
    bool hasMoreOutput() const override { return parity_ == 1; }

private:
    int parity_ = 0;
};

// Weaves each field into its rows of the frame; the frame is passed on once
// both fields have arrived, numbered (field number + 1) >> 1. Fields with a
// number other than 0 or 1, and repeated fields, are reported.
class FieldToFrame : public ConversionFunction {
public:
    explicit FieldToFrame(const Logger& logger) : logger_(logger) {}
    void convert(const Image& field, Image& frame) override;
    bool copiesFrameInfo() const override { return false; }
    bool needsMoreInput() const override { return receivedFields_ != 0; }

private:
    const Logger& logger_;
    int parity_ = 0;
    int receivedFields_ = 0;  // bit 0 top, bit 1 bottom
};
