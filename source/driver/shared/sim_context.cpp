// Simulator context: buffer ownership, the logged register write, the input-sample
// helpers and the register log of the dump case.
#include "driver/shared/sim_context.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "driver/shared/register_file.h"
#include "vpp_core/output/output_file.h"
#include "vpp_core/diagnostics.h"

int32_t frameNumber = 0;

int registerLogOn = 0;
FILE* registerLogFile = nullptr;
std::string registerLogPath;
FILE* inputDumpFile = nullptr;

namespace {

OutputFile registerLogOutput;
OutputFile inputDumpOutput;

// calloc takes large blocks straight from fresh zero pages, so a buffer costs
// memory only where it is written: a 640x480 run touches a few MiB of 1.28 GB.
bool allocateBuffer(IspSimBuffer& buffer, size_t bytes) {
    buffer.data = static_cast<uint8_t*>(std::calloc(bytes, 1));
    buffer.size = buffer.data ? bytes : 0;
    return buffer.data != nullptr;
}

void freeBuffer(IspSimBuffer& buffer) {
    std::free(buffer.data);
    buffer.data = nullptr;
    buffer.size = 0;
}

// The five frame buffers the context owns.
std::array<IspSimBuffer*, 5> frameBuffers(IspSim& sim) {
    return {&sim.acqBuffer, &sim.mpOutBuffer, &sim.hdrInput[0], &sim.hdrInput[1], &sim.hdrInput[2]};
}

}  // namespace

IspSim* createIspSim(int32_t regBase, size_t bufferBytes) {
    IspSim* sim = new (std::nothrow) IspSim;
    if (!sim) {
        printError("cannot allocate the simulator context");
        return nullptr;
    }
    sim->type = kFullIspPipeline;
    sim->regBase = regBase;
    sim->inputSize = IspInputSize{};
    bool allocated = true;
    for (IspSimBuffer* buffer : frameBuffers(*sim)) allocated = allocated && allocateBuffer(*buffer, bufferBytes);
    // The record is allocated zero-filled: the reset leaves some areas (the
    // video-stabilisation history) as the allocation made them.
    if (allocated) sim->regiVari = static_cast<globalRegiVari*>(std::calloc(1, sizeof(globalRegiVari)));
    if (!allocated || !sim->regiVari) {
        printError("cannot allocate the simulator buffers (5 x %zu bytes)", bufferBytes);
        destroyIspSim(sim);
        return nullptr;
    }
    resetRegisterRecord(sim->regiVari);
    resetRegisters(sim->regiVari);
    sim->regiVari->ispId = 0;
    return sim;
}

void destroyIspSim(IspSim* sim) {
    if (!sim) return;
    for (IspSimBuffer* buffer : frameBuffers(*sim)) freeBuffer(*buffer);
    std::free(sim->regiVari);
    delete sim;
}

void writeRegisterLogged(IspSim* sim, uint32_t address, uint32_t value) {
    if (!sim) return;
    const uint32_t target = address - static_cast<uint32_t>(sim->regBase);
    writeRegister(sim->regiVari, target, static_cast<int32_t>(value));
    appendRegisterLogLine(target, value);
}

IspSimBuffer* inputBufferOfKind(IspSim* sim, int kind) {
    if (!sim || kind < kInputKindHdr0 || kind >= kInputKindHdr0 + kInputKindCount) return nullptr;
    return &sim->hdrInput[kind - kInputKindHdr0];
}

bool storeInputSample(IspSim* sim, int kind, size_t byteOffset, uint32_t sample) {
    IspSimBuffer* buffer = inputBufferOfKind(sim, kind);
    const uint16_t value = static_cast<uint16_t>(sample);
    // Both bytes must lie inside: an offset on the buffer's last byte is dropped.
    if (!buffer || !buffer->data || buffer->size < sizeof value || byteOffset > buffer->size - sizeof value)
        return false;
    std::memcpy(buffer->data + byteOffset, &value, sizeof value);
    return true;
}

bool widenRawSamples(uint8_t* buffer, size_t capacityBytes, size_t count) {
    if (!buffer || count > capacityBytes / sizeof(uint32_t)) return false;
    // From the last sample down: word i covers the bytes of samples 2i and 2i+1,
    // which are both read before word i is stored, so no copy is needed.
    for (size_t i = count; i-- > 0;) {
        uint16_t sample;
        std::memcpy(&sample, buffer + 2 * i, sizeof sample);
        const uint32_t word = static_cast<uint32_t>(sample) << 4;
        std::memcpy(buffer + 4 * i, &word, sizeof word);
    }
    return true;
}

int32_t getFrameNumber() { return frameNumber; }

bool openRegisterLog(const std::string& path) {
    closeRegisterLog();
    registerLogPath = path;
    registerLogOutput.open(path);
    registerLogFile = registerLogOutput.stream();
    return registerLogFile != nullptr;
}

void closeRegisterLog() { closeOutputStream(registerLogOutput, registerLogFile); }

bool openInputDump(const std::string& path) {
    closeOutputStream(inputDumpOutput, inputDumpFile);
    inputDumpOutput.open(path);
    inputDumpFile = inputDumpOutput.stream();
    return inputDumpFile != nullptr;
}

void appendRegisterLogLine(uint32_t address, uint32_t value) {
    if (registerLogOn && registerLogFile) std::fprintf(registerLogFile, "0 %08x %08x\n", address, value);
}

void closeFrameDumpFiles() {
    closeRegisterLog();
    closeOutputStream(inputDumpOutput, inputDumpFile);
}

void discardFrameDumpFiles() {
    discardOutputStream(registerLogOutput, registerLogFile);
    discardOutputStream(inputDumpOutput, inputDumpFile);
}
