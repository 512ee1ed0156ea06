// ProcessingModule: the contract of every link of an image chain, and the two
// trivial links: NullModule ends every chain, CountingModule only counts.
//
// A chain owner, in this order: constructs the modules; connects each to the
// next with connectOutput (the last to `nullModule`); initialises the head,
// which runs init down the chain (each module rewrites the ImageInfo into its
// output format and hands it on); lets the head push frames, each of which runs
// depth-first through every module's process within the pushing call; shuts the
// head down; destroys the modules.
//
// Hooks a concrete module supplies:
//   configure()        read the module's settings (called by init)
//   initMain(info)     set up for the incoming format, rewrite `info` into the
//                      output format, create `outputImage`; may narrow
//                      `requiredInfo`, which init checks afterwards
//   procMain(image)    work on one image, ending with pushOutput()
//   deinitMain()       tear-down before the successor is shut down
//   releaseMain()      free the output image and work storage
//
// A chain owner may also set a ChainListener on its modules, to manage the storage of
// their output images while the frame runs (see ChainListener).
#pragma once

#include <string>

#include "vpp_core/image.h"
#include "vpp_core/image_info.h"
#include "vpp_core/logger.h"

class ProcessingModule;

// Told by a module of the moments its images may be without storage: once the module is
// initialised (it has not run yet), just before it processes (its output image must then
// hold storage) and when it hands an image on, before the successor runs (by then the
// module has read all of its input). Every hook does nothing by default.
class ChainListener {
public:
    virtual ~ChainListener() = default;
    virtual void initialised(ProcessingModule& module) { (void)module; }
    virtual void starting(ProcessingModule& module) { (void)module; }
    virtual void handingOn(ProcessingModule& module, const Image& image) {
        (void)module;
        (void)image;
    }
};

class ProcessingModule {
public:
    explicit ProcessingModule(const std::string& name);
    // Deletes neither the output image nor the successor.
    virtual ~ProcessingModule() = default;
    ProcessingModule(const ProcessingModule&) = delete;
    ProcessingModule& operator=(const ProcessingModule&) = delete;

    // Sets the successor once; a second connection is FATAL.
    virtual void connectOutput(ProcessingModule* successor);
    // configure, initMain, check the incoming format, fix the output format, then
    // init the successor with the rewritten info. FATAL when not connected.
    virtual void init(ImageInfo& info);
    // Copies the image number into the output image, then procMain.
    virtual void process(Image* image);
    virtual void pushOutput();
    // Hands `image` to the successor's process; a missing image is an ERROR and
    // nothing is pushed.
    virtual void pushImage(Image* image);
    // deinitMain, clear the initialised mark, shut the successor down, releaseMain.
    virtual void shutdown();

    virtual const std::string& getName() const { return name; }
    virtual const ImageInfo& getOutputInfo() const { return outputInfo; }
    virtual Image* getLastOutput() const { return lastOutput; }

    virtual void configure() = 0;
    virtual void initMain(ImageInfo& info) = 0;
    virtual void procMain(Image* image) = 0;
    virtual void deinitMain() = 0;
    virtual void releaseMain() = 0;

    // FATAL for a missing info or one that does not meet `requiredInfo`.
    virtual void checkInputInfo(const ImageInfo* info);
    // ERROR for a missing image.
    virtual void checkOutputImage(const Image* image);

    bool isInitialized() const { return initialized; }
    Image* getOutputImage() const { return outputImage; }
    ProcessingModule* getSuccessor() const { return successor; }
    Logger& getLogger() { return logger; }
    // Borrowed; null (the default) for none.
    void setListener(ChainListener* listener) { listener_ = listener; }

protected:
    // Shared releaseMain body: deletes the output image and empties the slot.
    void releaseOutputImage();

    Logger logger;  // named after the module
    std::string name;
    ProcessingModule* successor = nullptr;  // borrowed
    ImageInfo requiredInfo;                 // what incoming images must match
    Image* outputImage = nullptr;           // owned by the concrete module
    bool connected = false;
    bool initialized = false;
    Image* lastOutput = nullptr;  // the image last pushed
    ImageInfo outputInfo;         // fixed by init

private:
    ChainListener* listener_ = nullptr;
};

// Accepts connectOutput, init, process and shutdown from any number of
// predecessors, frame after frame, and does nothing.
class NullModule : public ProcessingModule {
public:
    explicit NullModule(const std::string& name) : ProcessingModule(name) {}
    void connectOutput(ProcessingModule*) override {}
    void init(ImageInfo&) override {}
    void process(Image*) override {}
    void shutdown() override {}
    void configure() override {}
    void initMain(ImageInfo&) override {}
    void procMain(Image*) override {}
    void deinitMain() override {}
    void releaseMain() override {}
};

// The process-wide terminator, named "NULL".
extern NullModule nullModule;

// Counts the images given to process; its owner reads and resets the count.
class CountingModule : public ProcessingModule {
public:
    explicit CountingModule(const std::string& name) : ProcessingModule(name) {}
    void connectOutput(ProcessingModule*) override {}
    void init(ImageInfo&) override {}
    void process(Image*) override { ++count_; }
    void shutdown() override {}
    void configure() override {}
    void initMain(ImageInfo&) override {}
    void procMain(Image*) override {}
    void deinitMain() override {}
    void releaseMain() override {}

    int getCount() const { return count_; }
    void resetCount() { count_ = 0; }

private:
    int count_ = 0;
};
