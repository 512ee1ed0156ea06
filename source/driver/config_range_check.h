// The check of every value the configuration sets against its key's row of the
// catalogue, at configuration, before the section readers run: a number outside the
// range its register or formula uses as written, a switch other than 0 or 1, an empty
// number (read as 0, not as the default), a key set while another key leaves it without
// effect, and a name that looks as if it held a comment, each get one warning naming the
// key, its line and what the run takes; the run goes on. A number that does not read as
// its type is refused, as its reader would refuse it.
#pragma once

#include "driver/config_catalogue.h"

// Checks the keys that the program `running` reads (CurrentOnly or EarlierOnly).
void checkConfiguredValues(ConfigPrograms running);
