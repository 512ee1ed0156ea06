// ConversionFunction: one step of a ConverterModule chain, converting an input
// image into the step's own output image.
#pragma once

#include "vpp_core/image.h"

class ConversionFunction {
public:
    virtual ~ConversionFunction() = default;

    virtual void convert(const Image& input, Image& output) = 0;
    // Whether the runner copies image/field number and the optional planes from
    // the input to the output before convert.
    virtual bool copiesFrameInfo() const { return true; }
    // True while the step holds a partial result and has nothing to pass on.
    virtual bool needsMoreInput() const { return false; }
    // True while the step can produce another output from the same input.
    virtual bool hasMoreOutput() const { return false; }
    // PlaneFill::Border when convert writes every sample of the output's colour planes:
    // their storage is then not cleared first.
    virtual PlaneFill outputFill() const { return PlaneFill::Zero; }
};
