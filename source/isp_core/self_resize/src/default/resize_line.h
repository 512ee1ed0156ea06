// Output-path resizer (MRESIZE): horizontal scaling of one component along a row, down by an averaging
// filter or up by the 64-phase interpolator.
//
// The datapath is 32-bit; every value kept between steps is masked to at most 17 bits,
// so the 64-bit arithmetic here gives the same bits as the 32-bit hardware.
#pragma once

#include <cstdint>

#include "isp_core/self_resize/src/default/resize_config.h"

namespace algmod::resize {

// Bit 16 of an accumulator: the step passed an output position.
inline bool carry(int64_t acc) { return ((acc >> 16) & 1) != 0; }

// Interpolation weight of the phase of a 16-bit accumulator fraction: table entry << 10 (x 2^16 / 64).
inline int64_t phaseWeight(const CoeffTable& table, int64_t acc) {
    return static_cast<int32_t>(static_cast<uint32_t>(table[(acc >> 10) & 63]) << 10);
}

// Output of one component's row: 16-bit entries up to `capacity`. Emissions beyond it
// are counted and flagged, never stored.
class LineOutput {
public:
    LineOutput(int16_t* data, int capacity) : data_(data), capacity_(capacity) {}
    void emit(int64_t value) {
        if (count_ < capacity_) {
            data_[count_] = static_cast<int16_t>(value);
        } else {
            overflow_ = true;
        }
        ++count_;
    }
    // Entries stored (at most the capacity).
    int stored() const { return count_ < capacity_ ? count_ : capacity_; }
    bool overflow() const { return overflow_; }

private:
    int16_t* data_;
    int capacity_;
    int count_ = 0;
    bool overflow_ = false;
};

// Down-scaling of one component: a running sum of the samples weighted by the part of
// each that falls into the current output position (units of 1/128).
class DownScaler {
public:
    // `chroma`: the chroma form of the output rounding, and raw first samples.
    DownScaler(uint32_t scale, bool chroma) : scale_(scale), chroma_(chroma) {}
    void push(int64_t sample, bool first, bool last, LineOutput& out);

private:
    int64_t scale_;
    bool chroma_;
    int64_t acc_ = 0;
    int64_t sum_ = 0;
};

// Up-scaling of one component: outputs at every accumulator phase between the previous
// and the current sample.
class UpScaler {
public:
    UpScaler(uint32_t scale, const CoeffTable& table) : scale_(scale), table_(table) {}
    // Takes the low 8 bits of `sample`. Returns true when the row ends in the end
    // repetition (the last sample's final step did not land inside the next position).
    bool push(int64_t sample, bool first, bool last, LineOutput& out);

private:
    int64_t scale_;
    const CoeffTable& table_;
    int64_t acc_ = 0;
    int64_t prev_ = 0;
};

// Scales one luma row of `count` samples; returns the number of outputs stored in `out`.
void scaleLumaRow(const int32_t* samples, int count, uint32_t scale, bool up, const CoeffTable& table,
                  LineOutput& out);

// Scales one chroma row laid out Cb0, Cr0, Cb1, Cr1, ... (`count` entries): Cb outputs go
// to `cbOut`, Cr outputs to `crOut`. Returns how often a component ended in the end
// repetition of up-scaling.
int scaleChromaRow(const int32_t* entries, int count, uint32_t scaleCb, uint32_t scaleCr, bool up,
                   const CoeffTable& table, LineOutput& cbOut, LineOutput& crOut);

}  // namespace algmod::resize
