// The values stages and loggers read for themselves while a frame runs: the logging keys
// of every logger's section and the picture writer's conversion. Read there, a value
// they cannot take is ignored or reported with a default, or ends the frame once it is
// computed; so they are checked when the configuration is read, and refused like any
// other.
#pragma once

// The section of the picture writer's conversion.
constexpr const char* kPictureConverterSection = "imagewriteConverter";
// The conversion targets the BMP picture can hold: 8-bit RGB, progressive. The format
// names are compared in lower case.
constexpr const char* kPictureFormatNames[] = {"rgb", "p_color_rgb"};
constexpr int kPictureBits = 8;

// Refuses (through config_access, counted with the readers' refusals) every such value
// that does not read as its key's type, and any conversion target the BMP cannot hold.
void checkStageReadValues();
