// FileWriter family: named writers that turn images into numbered files.
// FileWriterImage converts every image to 8-bit progressive RGB through a
// private ConverterModule (configurable in the section "<writer name>Converter")
// and writes one file per converted image: a fixed header, then pixel data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vpp_core/converter_module/converter_module.h"
#include "vpp_core/file_name_pattern.h"
#include "vpp_core/image_info.h"
#include "vpp_core/logger.h"
#include "vpp_core/processing_module.h"

class FileWriter {
public:
    // `info` is the format of the images the owner will pass.
    FileWriter(const std::string& name, const std::string& fileNamePattern, const std::string& formatName,
               const ImageInfo& info);
    virtual ~FileWriter() = default;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    virtual void write(Image& image) = 0;

    int getFileNumber() const { return fileNumber; }

protected:
    Logger logger;
    std::string fileNamePattern;
    std::string formatName;  // only reported
    ImageInfo info;
    int fileNumber = 1;  // the number in the next file name
};

class FileWriterImage : public FileWriter {
public:
    FileWriterImage(const std::string& name, const std::string& fileNamePattern, const std::string& formatName,
                    const ImageInfo& info);
    ~FileWriterImage() override;

    // Converts the image and writes it to the next numbered file; an image of
    // another format than the writer's is refused, and a converter that holds
    // the image back (the first field of a frame) writes no file.
    void write(Image& image) override;

    const ImageInfo& getConvertedInfo() const { return convertedInfo; }

protected:
    // Writes the converted image's pixel data; false when the stream failed.
    virtual bool writeData(FILE* file, const Image& converted, int component) = 0;

    std::unique_ptr<CountingModule> counter;
    std::unique_ptr<ConverterModule> converter;
    ImageInfo convertedInfo;
    FileNamePattern pattern;
    std::vector<uint8_t> rowBuffer;  // 8 x converted width + 4 bytes, zero-filled
    std::vector<uint8_t> header;     // written at the start of every file
};
