// Parameters: the one process-wide store of the INI configuration file, with a
// current section and typed getters.
//
// Section and key names compare after normalizeName (lower case, blanks and
// underscores removed), so "isp_lsc_ctrl " finds "ISP_LSC_CTRL". Values expand
// $NAME / ${NAME} environment references once, when stored. Every message is an
// ERROR line on `parametersLogger`.
#pragma once

#include <string>
#include <vector>

class Parameters {
public:
    Parameters() = delete;

    enum class LoadOutcome {
        kLoaded,
        kRefused,        // after an ERROR line (an XML name, text the reader refuses); the store is unchanged
        kInternalError,  // after an "error:" line: the reader handed out a key from outside the
                         // text, which would have been lost; the store is left empty
    };
    // Reads INI text into the store (sections merged by normalised name; within a section
    // a later key replaces an earlier one); `fileName` names the file the caller read it
    // from, in messages and in sourceName(). The caller reads the file once, so what it
    // checked of the bytes is what the store holds. A name ending in ".xml" (any case) is
    // a configuration of another build: refused with an ERROR line.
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
    // The name of the text last loaded (the file name given to loadText); empty after clear().
    static const std::string& sourceName();

    // True and the value when the current section holds the key; otherwise false
    // and the empty text (also when no section is current, without a message).
    static bool getValue(const std::string& key, std::string& value);
    static std::string getString(const std::string& key);
    static std::string getString(const std::string& key, const std::string& defaultValue);
    // Whether the current section holds the key with a value of nothing but blanks
    // (`key =`), which the number getters read as 0.
    static bool hasEmptyValue(const std::string& key);

    // Typed getters: a missing key returns false and leaves `value` alone; an
    // invalid value is reported, stores 0 (false) and returns false. A number is valid
    // when only blanks follow it ("1.8 2.2" and "12 ; remark" are not); an empty value
    // reads 0.
    static bool getBool(const std::string& key, bool& value);
    static bool getInt(const std::string& key, int& value);
    static int getIntOr(const std::string& key, int defaultValue);  // the value when valid, else the default
    static bool getDouble(const std::string& key, double& value);

    // One left-to-right pass: $NAME, ${NAME} -> environment value (removed when
    // unset), "$$" -> "$"; inserted values are not expanded again.
    static void expandEnvironment(std::string& text);

    // What a getter reads a key's value as: getInt/getIntOr Integer, getDouble Number,
    // getBool Switch, getValue/getString Text.
    enum class ValueKind { Integer, Number, Text, Switch };

private:
    static LoadOutcome loadParsed(std::string text, const std::string& sourceName);
};
