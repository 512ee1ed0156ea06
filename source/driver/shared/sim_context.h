// Simulator context: the frame buffers and the register record of one simulated
// ISP, the helpers that fill its buffers, and the register log of the dump case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/shared/run_status.h"

struct globalRegiVari;

constexpr int32_t kFullIspPipeline = 21;       // IspSim::type of the full ISP pipeline
constexpr size_t kIspBufferBytes = 0x10000000;  // 256 MiB per frame buffer

// The exposure buffers HDR0, HDR1, HDR2 as kinds of storeInputSample.
constexpr int kInputKindHdr0 = 6;
constexpr int kInputKindCount = 3;

struct IspSimBuffer {
    uint8_t* data = nullptr;
    size_t size = 0;
};

struct IspInputSize {
    int32_t width = 0;   // samples per row; twice the width for inputs above 16 bits
    int32_t height = 0;
    int32_t bits = 0;
};

struct IspSim {
    int32_t type = kFullIspPipeline;  // pipeline selector
    IspSimBuffer acqBuffer;           // 32-bit samples after stitching or input formatting
    IspSimBuffer mpOutBuffer;         // main-path output bytes
    int32_t regBase = 0;              // subtracted from every logged register address
    IspInputSize inputSize;           // of the loaded input; set per frame
    globalRegiVari* regiVari = nullptr;
    IspSimBuffer hdrInput[kInputKindCount];  // 16-bit samples of HDR0..HDR2
};

// Creates the context with its five buffers of `bufferBytes` each and a reset
// register record. The buffers are zero pages until written, so an untouched
// buffer costs no memory. Returns null, after an "error:" line naming the size,
// when the memory cannot be had; the caller ends the run with kStatusOutOfMemory.
IspSim* createIspSim(int32_t regBase, size_t bufferBytes = kIspBufferBytes);

// Frees the context and everything it owns; a null context does nothing.
void destroyIspSim(IspSim* sim);

// The driver's and the firmware's register write: writeRegister on the record with
// address - regBase, then one line "0 %08x %08x\n" in the register log when the log
// is switched on and open. A null context does nothing.
void writeRegisterLogged(IspSim* sim, uint32_t address, uint32_t value);

// The exposure buffer of kind 6, 7 or 8; null for any other kind.
IspSimBuffer* inputBufferOfKind(IspSim* sim, int kind);

// Stores the low 16 bits of `sample` at `byteOffset` of the exposure buffer of
// `kind`. A sample that would not lie wholly inside the buffer, or an unknown kind,
// is dropped; returns whether it was stored.
bool storeInputSample(IspSim* sim, int kind, size_t byteOffset, uint32_t sample);

// Turns the first `count` 16-bit samples of `buffer` into 32-bit words in place,
// word i = sample i << 4. Refuses (returns false, changes nothing) a null buffer or
// a count whose words would not fit `capacityBytes`.
bool widenRawSamples(uint8_t* buffer, size_t capacityBytes, size_t count);

// Frames the current sensor completed before the running one; names per-frame files.
extern int32_t frameNumber;
int32_t getFrameNumber();

// Register log of the dump case. `registerLogOn` is set once, when configuration
// opens the first log; `registerLogFile` is the log of the running frame (null
// between frames or when it could not be created); `registerLogPath` its name.
extern int registerLogOn;
extern FILE* registerLogFile;
extern std::string registerLogPath;

// Creates the register log `path` as `registerLogFile` (a checked output file, see
// vpp_core/output_file.h) and records the path; on failure the "error:" line is printed,
// the failure counted and no log is open. Returns whether it opened.
bool openRegisterLog(const std::string& path);

// Closes `registerLogFile` when open.
void closeRegisterLog();

// Appends "0 %08x %08x\n" when the log is switched on and open.
void appendRegisterLogLine(uint32_t address, uint32_t value);

// Input dump of the running frame's exposures (dump case only); opened by the
// per-frame set-up, closed by the run loop at the end of the frame.
extern FILE* inputDumpFile;

// Creates `path` as the input dump `inputDumpFile`, closing an earlier one first.
bool openInputDump(const std::string& path);

// Closes the frame's dump-case files (register log and input dump) that are open,
// giving them their final names.
void closeFrameDumpFiles();

// Removes the frame's dump-case files that are still being written: the unfinished
// files of a frame that failed.
void discardFrameDumpFiles();
