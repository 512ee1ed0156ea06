// FileWriter and FileWriterImage: naming, conversion and the file itself.
#include "vpp_core/file_writer.h"

#include "vpp_core/output/output_file.h"

// Turns each matching image into 8-bit RGB and writes it to its own numbered file. write pushes
// the image through a private converter that ends in a counter; the count tells whether an image
// came out, and getLastOutput then supplies it. The pattern gives the file name, while derived
// classes provide the pixel data through writeData.
FileWriter::FileWriter(const std::string& name, const std::string& fileNamePattern, const std::string& formatName,
                       const ImageInfo& info)
    : logger(name), fileNamePattern(fileNamePattern), formatName(formatName), info(info) {
    logger.configure();
    if (logger.isEnabled(LOG_INFO)) logger.print(LOG_INFO, "using %s file format", formatName.c_str());
}

FileWriterImage::FileWriterImage(const std::string& name, const std::string& fileNamePattern,
                                 const std::string& formatName, const ImageInfo& info)
    : FileWriter(name, fileNamePattern, formatName, info) {
    pattern.parse(fileNamePattern);
    counter = std::make_unique<CountingModule>("Counter");
    converter = std::make_unique<ConverterModule>(name + "Converter", false);
    converter->setTargetFormat(P_COLOR_RGB);
    converter->setTargetLumaBits(8);
    converter->setTargetChromaBits(8);
    converter->setTargetInterlaced(false);
    converter->connectOutput(counter.get());
    // init may change the info it is given, so it gets a copy; info keeps the input format that
    // write compares images with.
    convertedInfo = info;
    converter->init(convertedInfo);
    // The width is checked first because a negative one would become a huge size when cast. A
    // width of 1920 gives 15364 bytes.
    rowBuffer.assign(8 * static_cast<size_t>(convertedInfo.width > 0 ? convertedInfo.width : 0) + 4, 0);
}

FileWriterImage::~FileWriterImage() {
    if (converter->isInitialized()) converter->shutdown();
}

void FileWriterImage::write(Image& image) {
    if (logger.isEnabled(LOG_DEBUG)) logger.print(LOG_DEBUG, "incoming image #%d", image.ImageNumber);
    if (!ImageInfo::compatible(image.getInfo(), info)) {
        logger.print(LOG_ERROR, "image (%s) does not match the writer's format (%s)",
                     image.getInfo().toString().c_str(), info.toString().c_str());
        return;
    }
    // Without the reset, the count of an earlier image would make a held-back one look converted,
    // and the previous output would be written again.
    counter->resetCount();
    converter->process(&image);
    // Returning here uses up no file number, so held-back images leave no gap in the numbering.
    if (counter->getCount() == 0) return;

    const Image& converted = *converter->getLastOutput();
    // A converter configured for fields would hand over half the rows the file describes.
    const ImageComponent& first = *converted.getPlane(0);
    if (first.getWidth() != convertedInfo.width || first.getHeight() != convertedInfo.height) {
        logger.print(LOG_ERROR, "converted image of %d x %d samples does not match the file's %d x %d",
                     first.getWidth(), first.getHeight(), convertedInfo.width, convertedInfo.height);
        return;
    }
    if (logger.isEnabled(LOG_DEBUG)) logger.print(LOG_DEBUG, "writing image #%d", converted.ImageNumber);
    const std::string name = pattern.makeName(fileNumber);
    OutputFile file;
    if (!file.open(name)) {
        logger.print(LOG_ERROR, "error opening output file `%s'", name.c_str());
    } else {
        file.write(header.data(), header.size());
        writeData(file.stream(), converted, 0);
        if (!file.close()) logger.print(LOG_ERROR, "error writing output file `%s'", name.c_str());
    }
    // Advances even when opening or writing failed: if file 3 fails, the next image still goes to
    // file 4.
    ++fileNumber;
}
