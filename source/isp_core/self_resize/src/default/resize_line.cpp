// Output-path resizer (MRESIZE): horizontal down- and up-scaling steps.
#include "isp_core/self_resize/src/default/resize_line.h"

namespace algmod::resize {

void DownScaler::push(int64_t sample, bool first, bool last, LineOutput& out) {
    const int64_t s = chroma_ ? (sample & 0xFF) : sample;
    int64_t a = acc_ + scale_;
    const bool cy = carry(a);
    int64_t weight = scale_;
    if (cy) {
        a &= 0xFFFF;
        weight = a;  // the part of this sample beyond the position just passed
    }
    int64_t t = ((weight & ~int64_t{3}) * s) >> 7;
    if (!cy && !last) {
        t = (t & 0x1FFFF) + 4 * sum_;
    } else {
        // Output = the part (1 - acc) of this sample plus the weighted earlier samples
        // (sum, 1/128 units, >> 5 to quarter steps), rounded by 2 and >> 2.
        const int64_t head = ((acc_ & ~int64_t{3}) * s) >> 14;
        int64_t value;
        if (!chroma_) {
            value = ((4 * s - head + 2 + (sum_ >> 5)) >> 2) & 0xFF;
        } else if (first) {
            value = s;
        } else {
            value = ((4 * s + 2 + ((sum_ >> 5) & 0x3FF) - (head & 0x3FF)) >> 2) & 0xFF;
        }
        out.emit(value);
        t &= 0x1FFFF;
    }
    sum_ = (t >> 2) & 0x7FFF;
    acc_ = a;
}

bool UpScaler::push(int64_t sample, bool first, bool last, LineOutput& out) {
    const int64_t s = sample & 0xFF;
    bool done = false;
    if (first) {
        out.emit(s);
        acc_ = scale_;
    } else {
        bool cy = false;
        do {
            const int64_t a = acc_ + scale_;
            const int64_t c = phaseWeight(table_, acc_);
            // prev + (s - prev) * k / 64, each product cut to 10 bits in quarter steps.
            const int64_t v = (((s * c) >> 14) & 0x3FF) - (((c * prev_) >> 14) & 0x3FF) + 4 * prev_;
            out.emit((v >> 2) & 0xFF);
            acc_ = a & 0xFFFF;
            cy = carry(a);
            if (last && cy && (a & 0xFFFF) != 0) done = true;
        } while (!cy && !done);
    }
    bool endRepetition = false;
    if (last && !done) {
        endRepetition = true;
        // Every further step is at most 0x10000 - scale below the last: this ends.
        while (carry(acc_ + scale_) || acc_ + scale_ == 0) {
            out.emit(s);
            acc_ = (acc_ + scale_) & 0xFFFF;
        }
        out.emit(s);
        acc_ = 0;
    }
    prev_ = s;
    return endRepetition;
}

void scaleLumaRow(const int32_t* samples, int count, uint32_t scale, bool up, const CoeffTable& table,
                  LineOutput& out) {
    if (up) {
        UpScaler scaler(scale, table);
        for (int x = 0; x < count; ++x) scaler.push(samples[x], x == 0, x == count - 1, out);
    } else {
        DownScaler scaler(scale, false);
        for (int x = 0; x < count; ++x) scaler.push(samples[x], x == 0, x == count - 1, out);
    }
}

int scaleChromaRow(const int32_t* entries, int count, uint32_t scaleCb, uint32_t scaleCr, bool up,
                   const CoeffTable& table, LineOutput& cbOut, LineOutput& crOut) {
    // Each component keeps its own accumulator; "first" and "last" are the first and
    // last two entries of the interleaved row.
    LineOutput* outs[2] = {&cbOut, &crOut};
    int endRepetitions = 0;
    if (up) {
        UpScaler scalers[2] = {UpScaler(scaleCb, table), UpScaler(scaleCr, table)};
        for (int i = 0; i < count; ++i) {
            if (scalers[i & 1].push(entries[i], i < 2, i >= count - 2, *outs[i & 1])) ++endRepetitions;
        }
    } else {
        DownScaler scalers[2] = {DownScaler(scaleCb, true), DownScaler(scaleCr, true)};
        for (int i = 0; i < count; ++i) scalers[i & 1].push(entries[i], i < 2, i >= count - 2, *outs[i & 1]);
    }
    return endRepetitions;
}

}  // namespace algmod::resize
