// ProcessingModule: connection, format negotiation at init, depth-first push
// and shutdown of a chain.
#include "vpp_core/processing_module.h"

// Carries set-up, frames and tear-down along modules linked by borrowed successor pointers. A
// single ImageInfo travels down in init, rewritten on the way, while a frame goes from process
// through procMain and pushImage into the successor's process, so the calls nest as deep as the
// chain. In shutdown, deinitMain runs on the way down and releaseMain on the way back up. This
// terminator ends the recursion because its overrides do nothing.
NullModule nullModule("NULL");

ProcessingModule::ProcessingModule(const std::string& name) : logger(name), name(name) {}

void ProcessingModule::connectOutput(ProcessingModule* next) {
    if (connected) logger.fatal("attempt to change output connection");
    successor = next;
    connected = true;
}

void ProcessingModule::init(ImageInfo& info) {
    if (initialized) {
        logger.print(LOG_ERROR, "tried to initialize twice");
        return;
    }
    // initMain overwrites `info` in place, so the format as it arrived has to be copied first for
    // the check.
    const ImageInfo incoming = info;
    if (!connected) logger.fatal("not connected to successor while initializing");
    configure();
    initMain(info);
    // Checked only now, against the requirement as initMain left it.
    checkInputInfo(&incoming);
    outputInfo = info;
    if (logger.isEnabled(LOG_DEBUG)) logger.print(LOG_DEBUG, "output image format: %s", info.toString().c_str());
    lastOutput = outputImage;
    initialized = true;
    if (listener_ != nullptr) listener_->initialised(*this);
    if (successor != nullptr) successor->init(info);
}

void ProcessingModule::process(Image* image) {
    if (listener_ != nullptr) listener_->starting(*this);
    // Must precede procMain, which pushes the output image down the chain before it returns.
    if (image != nullptr && outputImage != nullptr) outputImage->ImageNumber = image->ImageNumber;
    procMain(image);
}

void ProcessingModule::pushOutput() { pushImage(outputImage); }

void ProcessingModule::pushImage(Image* image) {
    checkOutputImage(image);
    if (image == nullptr) return;  // the successors' procMain expect an image
    // A mismatch is only reported; the image still goes on to the successor.
    if (!ImageInfo::compatible(image->getInfo(), outputInfo)) {
        logger.print(LOG_ERROR, "module outputs image of different format than specified at initialization time");
        logger.print(LOG_ERROR, "initialized format was: %s", outputInfo.toString().c_str());
        logger.print(LOG_ERROR, "output frame's format is: %s", image->getInfo().toString().c_str());
    }
    lastOutput = image;
    if (listener_ != nullptr) listener_->handingOn(*this, *image);
    if (successor != nullptr)
        successor->process(image);
    else
        logger.print(LOG_ERROR, "pushing image from module without successor");
}

void ProcessingModule::shutdown() {
    if (!initialized) {
        logger.print(LOG_ERROR, "attempt to shutdown uninitialized module");
        return;
    }
    deinitMain();
    // `connected` stays set, so init can run again without a new connectOutput.
    initialized = false;
    if (successor != nullptr) successor->shutdown();
    // Comes last so that the output image outlives the successors' tear-down.
    releaseMain();
}

void ProcessingModule::checkInputInfo(const ImageInfo* info) {
    if (info == nullptr) logger.fatal("incoming ImageInfo is NULL");
    if (ImageInfo::compatible(*info, requiredInfo)) return;
    logger.fatal("Incoming image info does not meet the requirements!\nIncoming: %s\nRequired: %s",
                 info->toString().c_str(), requiredInfo.toString().c_str());
}

void ProcessingModule::checkOutputImage(const Image* image) {
    if (image == nullptr) logger.print(LOG_ERROR, "module doesn't output a valid image");
}

void ProcessingModule::releaseOutputImage() {
    delete outputImage;
    // Makes a repeated call harmless, as deleting null does nothing.
    outputImage = nullptr;
}
