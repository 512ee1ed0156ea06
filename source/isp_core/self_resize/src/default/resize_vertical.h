// Output-path resizer (MRESIZE): vertical scaling of one component, row by row, with the per-column
// vertical line buffer (running sums when scaling down, the last two rows when scaling up).
#pragma once

#include <cstdint>
#include <vector>

#include "isp_core/self_resize/src/default/resize_config.h"

namespace algmod::resize {

// Receives the produced rows in order, k = 0, 1, ...
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void row(int k, const int32_t* samples, int count) = 0;
};

class VerticalScaler {
public:
    // `columns` is the vertical line buffer, at least as long as every pushed row, zeroed.
    VerticalScaler(uint32_t scale, bool up, const CoeffTable& table, uint16_t* columns);

    // Pushes input row y (`count` entries after the horizontal step); `lastRow` marks
    // the last input row. Produced rows go to `sink`.
    void pushRow(const int16_t* line, int count, int y, bool lastRow, RowSink& sink);

    int rowsProduced() const { return produced_; }

private:
    enum class State { kStart, kInterpolate, kExtraRows };

    void pushDown(const int16_t* line, int count, int y, bool lastRow, RowSink& sink);
    void pushUp(const int16_t* line, int count, bool lastRow, RowSink& sink);
    void emitExtraRows(int count, bool lastRow, RowSink& sink);
    void emit(int count, RowSink& sink);

    int64_t scale_;
    bool up_;
    const CoeffTable& table_;
    // quirk: the line buffer holds unsigned 16-bit entries; the older row read back
    // from its high byte is never negative.
    uint16_t* columns_;
    std::vector<int32_t> out_;
    int64_t acc_ = 0;
    int produced_ = 0;
    State state_ = State::kStart;
    bool tail_ = false;
    bool last_ = false;
};

}  // namespace algmod::resize
