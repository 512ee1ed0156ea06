// The wrappers of the configuration store's getters (see store_reads.h). Each name below is
// the mangled name of a Parameters function with "__wrap_" or "__real_" before it; the
// link's --wrap list in CMakeLists.txt names the same functions, and a getter whose
// signature changes leaves its "__real_" name undefined, so the link fails.
#include "store_reads.h"

namespace {

store_reads::Observer observer = nullptr;
std::string selected;  // the section last selected; none after clear()

void tell(const std::string& key, std::optional<Parameters::ValueKind> kind, double defaultValue) {
    if (observer != nullptr && !selected.empty()) observer({selected, key, kind, defaultValue});
}

}  // namespace

void store_reads::observe(Observer next) { observer = next; }

#define STORE_STRING "NSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"

// The store's own functions.
void realClear() asm("__real__ZN10Parameters5clearEv");
void realSelectSection(const std::string& name) asm("__real__ZN10Parameters13selectSectionERK" STORE_STRING);
bool realHasKey(const std::string& key) asm("__real__ZN10Parameters6hasKeyERK" STORE_STRING);
bool realGetValue(const std::string& key, std::string& value) asm("__real__ZN10Parameters8getValueERK" STORE_STRING "RS5_");
std::string realGetString(const std::string& key) asm("__real__ZN10Parameters9getStringERK" STORE_STRING);
std::string realGetStringOr(const std::string& key, const std::string& defaultValue) asm(
    "__real__ZN10Parameters9getStringERK" STORE_STRING "S7_");
bool realGetBool(const std::string& key, bool& value) asm("__real__ZN10Parameters7getBoolERK" STORE_STRING "Rb");
bool realGetInt(const std::string& key, int& value) asm("__real__ZN10Parameters6getIntERK" STORE_STRING "Ri");
int realGetIntOr(const std::string& key, int defaultValue) asm("__real__ZN10Parameters8getIntOrERK" STORE_STRING "i");
bool realGetDouble(const std::string& key, double& value) asm("__real__ZN10Parameters9getDoubleERK" STORE_STRING "Rd");

// The wrappers the link calls instead (external, so the link finds them).
namespace store_reads_wrappers {

void clear() asm("__wrap__ZN10Parameters5clearEv");
void clear() {
    selected.clear();
    realClear();
}

void selectSection(const std::string& name) asm("__wrap__ZN10Parameters13selectSectionERK" STORE_STRING);
void selectSection(const std::string& name) {
    selected = name;
    realSelectSection(name);
}

// The store asks for a current section first and looks nothing up without one.
bool hasKey(const std::string& key) asm("__wrap__ZN10Parameters6hasKeyERK" STORE_STRING);
bool hasKey(const std::string& key) {
    if (Parameters::hasSection(selected)) tell(key, std::nullopt, 0.0);
    return realHasKey(key);
}

bool getValue(const std::string& key, std::string& value) asm("__wrap__ZN10Parameters8getValueERK" STORE_STRING "RS5_");
bool getValue(const std::string& key, std::string& value) {
    tell(key, Parameters::ValueKind::Text, 0.0);
    return realGetValue(key, value);
}

std::string getString(const std::string& key) asm("__wrap__ZN10Parameters9getStringERK" STORE_STRING);
std::string getString(const std::string& key) {
    tell(key, Parameters::ValueKind::Text, 0.0);
    return realGetString(key);
}

std::string getStringOr(const std::string& key, const std::string& defaultValue) asm(
    "__wrap__ZN10Parameters9getStringERK" STORE_STRING "S7_");
std::string getStringOr(const std::string& key, const std::string& defaultValue) {
    tell(key, Parameters::ValueKind::Text, 0.0);
    return realGetStringOr(key, defaultValue);
}

bool getBool(const std::string& key, bool& value) asm("__wrap__ZN10Parameters7getBoolERK" STORE_STRING "Rb");
bool getBool(const std::string& key, bool& value) {
    tell(key, Parameters::ValueKind::Switch, value ? 1.0 : 0.0);
    return realGetBool(key, value);
}

bool getInt(const std::string& key, int& value) asm("__wrap__ZN10Parameters6getIntERK" STORE_STRING "Ri");
bool getInt(const std::string& key, int& value) {
    tell(key, Parameters::ValueKind::Integer, value);
    return realGetInt(key, value);
}

int getIntOr(const std::string& key, int defaultValue) asm("__wrap__ZN10Parameters8getIntOrERK" STORE_STRING "i");
int getIntOr(const std::string& key, int defaultValue) {
    tell(key, Parameters::ValueKind::Integer, defaultValue);
    return realGetIntOr(key, defaultValue);
}

bool getDouble(const std::string& key, double& value) asm("__wrap__ZN10Parameters9getDoubleERK" STORE_STRING "Rd");
bool getDouble(const std::string& key, double& value) {
    tell(key, Parameters::ValueKind::Number, value);
    return realGetDouble(key, value);
}

}  // namespace store_reads_wrappers
