// Parameters: the one process-wide store of the INI configuration file, with a
// current section and typed getters.
//
// Section and key names compare after normalizeName (lower case, blanks and
// underscores removed), so "isp_lsc_ctrl " finds "ISP_LSC_CTRL". Values expand
// $NAME / ${NAME} environment references once, when stored. Every message is an
// ERROR line on `parametersLogger`.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class Parameters {
public:
    Parameters() = delete;

    // Reads an INI file into the store (sections merged by normalised name; within
    // a section a later key replaces an earlier one). A name ending in ".xml" or a
    // file that cannot be read is reported and leaves the store unchanged.
    // Returns whether the file was read.
    static bool load(const std::string& fileName);

    // The whole file's bytes in `text`; false when it cannot be opened or read (a
    // folder, for instance). Reports nothing.
    static bool readFile(const std::string& fileName, std::string& text);

    // The file's bytes as load reads them: false after load's ERROR line for a name ending
    // in ".xml" or a file that cannot be read.
    static bool readText(const std::string& fileName, std::string& text);

    // Reads INI text held in memory into the store, as load does with a file's
    // bytes; `sourceName` names the text in messages. Returns whether it was read.
    static bool loadFromMemory(const char* data, size_t size, const std::string& sourceName = "(memory)");

    enum class LoadOutcome {
        kLoaded,
        kRefused,        // after an ERROR line (an XML name, text the reader refuses); the store is unchanged
        kInternalError,  // after an "error:" line: the reader handed out a key from outside the
                         // text, which would have been lost; the store is left empty
    };
    // Reads the bytes of the file `fileName`, read by the caller, into the store as load
    // reads the file itself (a name ending in ".xml" is refused alike): what the caller
    // checked of the bytes is what the store holds.
    static LoadOutcome loadText(const std::string& text, const std::string& fileName);

    // Empties the store; no section is current afterwards.
    static void clear();

    static std::string normalizeName(const std::string& name);

    // Adds an empty section unless one of the same normalised name exists, then
    // selects it.
    static void addSection(const std::string& name);
    // Selects the section of that normalised name; none is current when absent.
    static void selectSection(const std::string& name);
    static bool hasSection(const std::string& name);
    // Whether the current section holds the key; reports when no section is current.
    static bool hasKey(const std::string& key);

    // Stores into the current section after expanding environment references.
    static void setValue(const std::string& key, const std::string& value);

    // The 1-based line of the section's key's value in the text last loaded (the later
    // one of a key written twice), whichever section is current; 0 when the key is
    // missing or was not loaded from text.
    static int lineOf(const std::string& section, const std::string& key);

    // A name of the text last loaded, as the reader found it, with its line.
    struct WrittenName {
        enum Kind {
            Section,          // a header; a spelling written again is listed once, at its first line
            Key,              // every key line, a key written twice at each of its lines
            LineWithoutValue  // a line with no '=' (`gamma_value : 2.2`): not read, no key of the store
        } kind;
        std::string section;  // the section as written; "" before the first header
        std::string name;     // the header's name or the line's key, blanks around it removed
        int line;
    };
    // The names of the text last loaded in line order; empty after clear().
    static const std::vector<WrittenName>& writtenNames();
    // The name of the text last loaded (the file name given to load); empty after clear().
    static const std::string& sourceName();

    // True and the value when the current section holds the key; otherwise false
    // and the empty text (also when no section is current, without a message).
    static bool getValue(const std::string& key, std::string& value);
    static std::string getString(const std::string& key);
    static std::string getString(const std::string& key, const std::string& defaultValue);

    // Typed getters: a missing key returns false and leaves `value` alone; an
    // invalid value is reported, stores 0 (false) and returns false.
    static bool getBool(const std::string& key, bool& value);
    static bool getInt(const std::string& key, int& value);
    static int getIntOr(const std::string& key, int defaultValue);  // the value when valid, else the default
    static bool getDouble(const std::string& key, double& value);

    // One left-to-right pass: $NAME, ${NAME} -> environment value (removed when
    // unset), "$$" -> "$"; inserted values are not expanded again.
    static void expandEnvironment(std::string& text);

    // What a lookup asks for: a value of a type, or only whether the key is there.
    enum class ValueKind { Integer, Number, Text, Switch, Presence };
    struct KeyRead {
        const std::string& section;  // as last selected, whether or not the store holds it
        const std::string& key;
        ValueKind kind;       // getInt/getIntOr Integer, getDouble Number, getBool Switch,
                              // getValue/getString Text, hasKey Presence
        double defaultValue;  // what the caller keeps when the key is missing; 0 for text
    };
    // The one observer of the store: told of every key looked up once a section has been
    // selected (by any getter or hasKey, whether or not the section holds the key), so a
    // check of the configuration reference sees what the readers, stages and loggers
    // ask for, with its type and default. None is installed unless a check installs one.
    using ReadObserver = void (*)(const KeyRead& read);
    static void setReadObserver(ReadObserver observer);

private:
    static LoadOutcome loadParsed(const char* data, size_t size, const std::string& sourceName);
};
