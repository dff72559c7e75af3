#include "base/Config.h"

#include "base/FileReport.h"
#include "platform/ProfileText.h"

#include <string>

// The whole value, however long: read through a buffer of 10,240 bytes, as
// the Windows engine did, a value the title wrote longer came back cut at the
// next run. Values come from texts and the file is bounded (a write past
// 64 MiB is refused and told), so each fits a text.
CXString CConfig::GetString(const CXString& section, const CXString& key)
{
    std::string value = file.readString(section.c_str(), key.c_str(), std::string());
    return CXString(value.c_str(), int(value.size()));
}

int CConfig::GetInt(const CXString& section, const CXString& key)
{
    return file.readInt(section.c_str(), key.c_str(), 0);
}

// The program's end: what waits is written, waiting a moment for another
// program that holds the file's lock, and a failure is told.
CConfig::~CConfig()
{
    file.finish();
    reportFailure();
}

void CConfig::PutString(const CXString& section, const CXString& key, const CXString& value)
{
    if (!file.put(section.c_str(), key.c_str(), value.c_str()))
        reportUnheldKey(section, key);
    reportFailure();
}

// A key the file cannot hold is no write: the title is told once, with the
// name, that its value is not kept.
void CConfig::reportUnheldKey(const CXString& section, const CXString& key)
{
    std::string sectionName = section.c_str(), keyName = key.c_str();
    if (platform::ProfileText::heldNames(sectionName, keyName))
        return;
    const char* why = keyName[0] == ';' ? "a line that begins with ';' is a comment"
                                        : "a line that begins with '[' is a section";
    CFileReport::mistakeAt(CXString("the key \"") + key + "\" of section \"" + section +
                               "\" is not kept in the settings file",
                           CXString(file.path().c_str()), why);
}

void CConfig::Flush()
{
    file.flush();
    reportFailure();
}

// The title plays on with its values in memory; the player is told once
// that they will not be kept.
void CConfig::reportFailure()
{
    if (file.failedWrites() == failuresTold)
        return;
    failuresTold = file.failedWrites();
    const std::string& path = file.path();
    const size_t cut = path.find_last_of("\\/");
    CFileReport::failedAt("settings file", CXString(path.substr(cut == std::string::npos ? 0 : cut + 1).c_str()),
                          ("cannot be written (" + file.writeFailure() + ")").c_str(), CXString(path.c_str()));
}

void CConfig::PutInt(const CXString& section, const CXString& key, int value)
{
    CXString text;
    text = value;
    PutString(section, key, text);
}
