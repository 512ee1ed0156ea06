// ConversionFunction: one step of a ConverterModule chain, converting an input
// image into the step's own output image.
#pragma once

#include "vpp_core/image.h"

class ConversionFunction {
public:
    // What convert writes of the output's colour planes (see OutputWrites): a step that
    // writes every sample declares so here, and the runner does not clear them.
    explicit ConversionFunction(OutputWrites outputWrites = OutputWrites::Part) : outputWrites_(outputWrites) {}
    virtual ~ConversionFunction() = default;

    virtual void convert(const Image& input, Image& output) = 0;
    // Whether the runner copies image/field number and the optional planes from
    // the input to the output before convert.
    virtual bool copiesFrameInfo() const { return true; }
    // True while the step holds a partial result and has nothing to pass on.
    virtual bool needsMoreInput() const { return false; }
    // True while the step can produce another output from the same input.
    virtual bool hasMoreOutput() const { return false; }
    OutputWrites outputWrites() const { return outputWrites_; }

private:
    OutputWrites outputWrites_;
};
