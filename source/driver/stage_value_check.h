// The values stages and loggers read for themselves while a frame runs: the logging keys
// of every logger's section and the picture writer's conversion. Read there, a value
// they cannot take is ignored or reported with a default, or ends the frame once it is
// computed; so they are checked when the configuration is read, and refused like any
// other.
#pragma once

// Refuses (through config_access, counted with the readers' refusals) every such value
// that does not read as its key's type, and any conversion target the BMP cannot hold.
void checkStageReadValues();
