// Output-path resizer (MRESIZE): vertical down-scaling sums and the three-state up-scaling machine.
#include "isp_core/self_resize/src/default/resize_vertical.h"

#include "isp_core/self_resize/src/default/resize_line.h"

namespace algmod::resize {

// Keeps a pointer to the columns and a reference to the table, so both must outlive the scaler.
// The accumulator, row count and end flags are not reset, so each component of each picture needs
// a new scaler.
VerticalScaler::VerticalScaler(uint32_t scale, bool up, const CoeffTable& table, uint16_t* columns)
    : scale_(scale), up_(up), table_(table), columns_(columns), out_(kLineEntries) {}

void VerticalScaler::emit(int count, RowSink& sink) {
    sink.row(produced_, out_.data(), count);
    ++produced_;
}

// Rows must come in order, top to bottom. Down-scaling uses y to recognise the first row, while
// up-scaling relies on its own state; one call may produce no row, one row or several.
void VerticalScaler::pushRow(const int16_t* line, int count, int y, bool lastRow, RowSink& sink) {
    if (count > static_cast<int>(out_.size())) out_.resize(count);
    if (up_) {
        pushUp(line, count, lastRow, sink);
    } else {
        pushDown(line, count, y, lastRow, sink);
    }
}

// Averages the rows that fall into one output position. At scale 0x8000, a row of 100 leaves 64 *
// 100 = 6400 in the column. A following row of 200 carries, with q = 400 and prev / 32 = 200, so o
// = 800 + 2 + 200 - 400 = 602 and the output is 602 >> 2 = 150.
void VerticalScaler::pushDown(const int16_t* line, int count, int y, bool lastRow, RowSink& sink) {
    const int64_t a = acc_ + scale_;
    const bool c1 = carry(a);
    // On a carry only the part of this row beyond the passed position counts towards the next sum;
    // otherwise the whole step does.
    const int64_t weight = (c1 ? (a & 0xFFFF) : scale_) & ~int64_t{3};
    const int64_t head = acc_ & ~int64_t{3};
    // The last row always produces output, even without a carry: it fills whatever share of the
    // position the earlier rows left open.
    if (!c1 && !lastRow) {
        // Accumulate: the column sum in 1/128 units, kept at 15 bits.
        for (int j = 0; j < count; ++j) {
            const int64_t cur = line[j];
            const int64_t p = weight * cur;
            const int64_t d = y == 0 ? 0 : 4 * int64_t{columns_[j]};
            columns_[j] = static_cast<uint16_t>(((((p >> 7) & 0x1FFFF) + d) >> 2) & 0x7FFF);
        }
    } else {
        for (int j = 0; j < count; ++j) {
            const int64_t cur = line[j];
            const int64_t p = weight * cur;
            const int64_t q = ((head * cur) >> 14) & 0x3FF;
            const int64_t prev = columns_[j];
            // prev / 32 truncates toward zero; prev is never negative.
            const int64_t o = y == 0 ? 4 * cur - q + 2 : 4 * cur + 2 + (prev / 32 - q);
            out_[j] = static_cast<int32_t>((o >> 2) & 0xFF);
            columns_[j] = static_cast<uint16_t>((p >> 9) & 0x7FFF);
        }
        emit(count, sink);
    }
    acc_ = a & 0xFFFF;
}

// The first row goes out unchanged, and each later row is blended with the one before it. At scale
// 0x8000, three input rows produce 1, 1 and 3 rows, the 5 that scaledCount gives for them.
void VerticalScaler::pushUp(const int16_t* line, int count, bool lastRow, RowSink& sink) {
    const int64_t a = acc_ + scale_;
    const bool c1 = carry(a);
    const int64_t b = (a & 0xFFFF) + scale_;
    const bool c2 = carry(b);
    // Tells a step that ends past the current row from one that lands exactly on it. On the last
    // row, an exact landing still owes one output of that row, while a step past it ends the
    // picture.
    const bool e = c1 && (a & 0xFFFF) != 0;

    if (state_ == State::kStart) {
        for (int j = 0; j < count; ++j) {
            out_[j] = line[j];
            columns_[j] = static_cast<uint16_t>(line[j]);
        }
        emit(count, sink);
        acc_ = a & 0xFFFF;
        state_ = State::kInterpolate;
        return;
    }
    if (state_ != State::kInterpolate) return;  // rows after the picture ended

    const int64_t c = phaseWeight(table_, acc_);
    for (int j = 0; j < count; ++j) {
        const int64_t cur = line[j];
        const int64_t old = columns_[j] & 0xFF;
        out_[j] = static_cast<int32_t>(((4 * old - ((c * old) >> 14) + ((c * cur) >> 14)) >> 2) & 0xFF);
        // The previous row moves to the high byte, the current row fills the low byte.
        columns_[j] = static_cast<uint16_t>(((int64_t{columns_[j]} << 8) + cur) & 0xFFFF);
    }
    emit(count, sink);
    if (!c1) {
        acc_ = a & 0xFFFF;
        state_ = State::kExtraRows;
    } else if (!tail_) {
        acc_ = a & 0xFFFF;
        if (lastRow) {
            last_ = true;
            if (!e) state_ = State::kExtraRows;
        }
    }
    // Set when the next extra row is to be the final one; emitExtraRows tests it right after
    // emitting.
    tail_ = lastRow && (((c1 || c2) && (b & 0xFFFF) > 0) || (c1 && c2));
    if (state_ == State::kExtraRows) emitExtraRows(count, lastRow, sink);
}

void VerticalScaler::emitExtraRows(int count, bool lastRow, RowSink& sink) {
    // On the last input row the loop ends once `tail` is set; each pass moves the
    // accumulator, and the guard only bounds a set-up the checks refuse.
    for (int guard = 0; state_ == State::kExtraRows && guard <= 0x20000; ++guard) {
        const int64_t a = acc_ + scale_;
        const bool c1 = carry(a);
        const int64_t b = (a & 0xFFFF) + scale_;
        const bool c2 = carry(b);
        const int64_t c = phaseWeight(table_, acc_);
        // Once the position has reached the last input row there is nothing below to blend with,
        // so that row is repeated as it is.
        const bool newestOnly = (acc_ == 0 && tail_) || last_;
        for (int j = 0; j < count; ++j) {
            const int64_t newer = columns_[j] & 0xFF;
            const int64_t older = columns_[j] >> 8;
            const int64_t v = newestOnly ? 4 * newer
                                         : (((c * newer) >> 14) & 0x3FF) - (((c * older) >> 14) & 0x3FF) + 4 * older;
            out_[j] = static_cast<int32_t>((v >> 2) & 0xFF);
        }
        emit(count, sink);
        if (tail_) {
            state_ = State::kStart;
            break;
        }
        acc_ = a & 0xFFFF;
        tail_ = lastRow && (last_ ? (b & 0xFFFF) > 0 : ((c1 || c2) && (b & 0xFFFF) > 0));
        // Without a carry, the next position still lies between the same two rows. With one, the
        // scaler waits for another input row, or on the last row goes on with the newest row
        // alone.
        if (!c1) {
            state_ = State::kExtraRows;
        } else if (lastRow) {
            state_ = State::kExtraRows;
            last_ = true;
        } else {
            state_ = State::kInterpolate;
        }
    }
}

}  // namespace algmod::resize
