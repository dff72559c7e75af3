#include "platform/Profile.h"

#include "platform/Cp1250.h"
#include "platform/Drives.h"
#include "platform/Patience.h"
#include "platform/ProfileDisk.h"
#include "platform/ProfileText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace platform {

using profiledisk::Clock;
using profiledisk::FileLock;
using profiledisk::NewVersion;
using profiledisk::Place;
using profiledisk::Read;
using profiledisk::Stamp;

// A name copies are opened by, shared by every copy of that name: the
// changes made through it follow it where it leads, and their failures
// are told to its copies.
struct ProfileName {
    std::string enginePath;
    unsigned copies = 0;
    std::string failure;
    std::atomic<unsigned> failures{0};
};

namespace {

// A copy's put() writes the file at once when it was last written this long ago.
const Clock::duration writeSpacing = std::chrono::seconds(1);
// How long a write made now (write(), the program's end) waits for another
// program's write of the same file (through patienceMs): a writer holds the
// lock for a read, a write and a sync, milliseconds. The end after a signal
// has 5 s in all.
const int LOCK_PATIENCE_MS = 2000;
Clock::duration lockPatience() { return std::chrono::milliseconds(patienceMs(LOCK_PATIENCE_MS)); }
// A use that found the lock held tries again no sooner than this, so that
// a frame that opens many files does not try at each.
const Clock::duration retrySpacing = std::chrono::milliseconds(10);
// Times the file is looked at again at once when it changed under a read,
// the lock or the rename.
const int maxRounds = 3;

// A read of the file looks at its bytes again, where only they can tell
// another version from the one known, no sooner than this after the last:
// a change is seen that much later, and a loop of reads costs no read of
// the file each. A write under the lock always looks.
const Clock::duration recheckSpacing = std::chrono::milliseconds(10);

// A change made in a copy, kept until it is in the file.
struct Change {
    std::string section, key, text;
    ProfileName* name; // made through it
};

} // namespace

struct ProfileContent {
    explicit ProfileContent(std::string file) : file(std::move(file)) {}

    // Brings the copy up to the file `place` looked at, read (when it may
    // differ) from `name` in `folder`. False when it moved since the look.
    bool follow(const Place& place, ProfileLook look, int folder, const std::string& name);
    void becomes(std::string bytes, const Stamp& version);
    void unreadable(const std::string& why, const Stamp& version);
    // The text as the known bytes with the changes made in them.
    void rebuild();
    // The later change of a key replaces the earlier one where it stood:
    // made again, the changes give what they gave one by one (the key's
    // last name and value, and a new key's place by its first change).
    void keep(const Change& change);
    // Takes out the changes made through `name`.
    std::vector<Change> drop(ProfileName* name);
    void clearChanges();

    const std::string file; // the file itself, as the name that first led here found it
    std::string known;      // the bytes of the version last read or written
    Stamp stamp;            // of that version
    bool loaded = false;
    std::string whyUnreadable; // why the file that is there is not read, nor written over
    ProfileText text;
    bool pending = false; // the text differs from the known bytes
    std::vector<Change> changes;
    std::unordered_map<std::string, size_t> changeOf;              // by upper-case section and key
    std::unordered_map<ProfileName*, size_t> changesThrough; // how many of them each name made
    bool lockGivenUp = false; // the last write waited for the lock in vain
    Clock::time_point readAt;    // when its bytes were last read
    Clock::time_point lastWrite; // the clock's start: none yet
    Clock::time_point retryAt;   // no spaced try before this
};

// How a write meets another program's lock of the file.
struct WriteAttempt {
    Clock::time_point deadline; // the lock is waited for until then; now: tried once
    bool deferIfHeld;           // a lock still held then leaves the changes waiting, not failed
    bool spaced;                // not tried until a moment after the last try that did not write

    static WriteAttempt tryOnce() { return {Clock::now(), true, false}; }
    static WriteAttempt tryOnceSpaced() { return {Clock::now(), true, true}; }
    static WriteAttempt waitUntil(Clock::time_point deadline) { return {deadline, false, false}; }
};

namespace {

// Every copy in the process, used under its lock. It is never destroyed,
// so that a copy may end as the program does.
struct Copies {
    std::recursive_timed_mutex lock;
    std::deque<ProfileName> names;
    std::unordered_map<std::string, ProfileName*> nameOf; // by upper-case engine path
    std::unordered_map<std::string, std::weak_ptr<ProfileContent>> contents; // by folder identity and name
    // Those holding changes, kept until they are written or their names'
    // last copy ends: each waits to be tried by the next flush or use of a
    // file.
    std::vector<std::shared_ptr<ProfileContent>> changed;
    std::atomic<size_t> waiting{0}; // changed.size(), read without the lock
};

Copies& copies()
{
    static Copies* all = new Copies;
    return *all;
}

using CopiesLock = std::lock_guard<std::recursive_timed_mutex>;

// Keeps a content with changes alive until they are written or dropped.
void holdChanges(const std::shared_ptr<ProfileContent>& c)
{
    std::vector<std::shared_ptr<ProfileContent>>& changed = copies().changed;
    if (std::find(changed.begin(), changed.end(), c) == changed.end())
        changed.push_back(c);
    copies().waiting = changed.size();
}

void letGoIfDone(ProfileContent& c)
{
    if (!c.changes.empty())
        return;
    std::vector<std::shared_ptr<ProfileContent>>& changed = copies().changed;
    changed.erase(std::remove_if(changed.begin(), changed.end(),
                                 [&c](const std::shared_ptr<ProfileContent>& p) { return p.get() == &c; }),
                  changed.end());
    copies().waiting = changed.size();
}

// One content a file: two names of one file (a link and its target, two
// paths to one folder) find the same.
std::shared_ptr<ProfileContent> contentOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    struct stat st;
    const std::string key = file.empty() || stat(folder.c_str(), &st) != 0
                                ? "\n" + file
                                : std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "/" +
                                      file.substr(slash + 1);
    auto& contents = copies().contents;
    auto found = contents.find(key);
    if (found != contents.end())
        if (std::shared_ptr<ProfileContent> c = found->second.lock())
            return c;
    for (auto i = contents.begin(); i != contents.end();)
        i = i->second.expired() ? contents.erase(i) : std::next(i);
    auto made = std::make_shared<ProfileContent>(file);
    contents[key] = made;
    return made;
}

// The changes made through `name` go with it to the file it leads to now.
void moveChanges(ProfileContent& from, const std::shared_ptr<ProfileContent>& to, ProfileName* name)
{
    if (!from.changesThrough.count(name))
        return;
    for (const Change& c : from.drop(name)) {
        to->keep(c);
        to->pending = to->text.set(c.section, c.key, c.text) || to->pending;
    }
    holdChanges(to);
    letGoIfDone(from);
}

// Under the lock of `held`: the changes of names that lead elsewhere now
// (a link retargeted) go there, to wait for a write of their own.
void sendAway(ProfileContent& c, const std::string& held)
{
    std::vector<ProfileName*> names;
    for (const auto& through : c.changesThrough)
        names.push_back(through.first);
    for (ProfileName* name : names) {
        const std::string host = toHostPath(name->enginePath);
        if (host == c.file)
            continue;
        const Place place = profiledisk::locate(host);
        if (place.file == held)
            continue;
        const std::shared_ptr<ProfileContent> there = contentOf(place.file);
        if (there.get() != &c)
            moveChanges(c, there, name);
    }
}

enum class Outcome {
    WRITTEN,
    FAILED,
    LOCK_HELD,
    CHANGING, // the file kept changing under the look, the read or the rename
};

// The new version made, written and put in place under the lock; the file
// is left alone when it holds every change already.
Outcome replaceFile(ProfileContent& c, const FileLock& lock, bool ownName, const Stamp& replaced,
                    std::string& failure)
{
    if (!c.whyUnreadable.empty()) {
        failure = c.whyUnreadable;
        return Outcome::FAILED;
    }
    if (!c.pending)
        return Outcome::WRITTEN;
    // A read-only file stays as it is, as writing into it would.
    if (replaced.present && faccessat(lock.folder(), lock.name().c_str(), W_OK, 0) != 0 && errno != ENOENT) {
        failure = std::strerror(errno);
        return Outcome::FAILED;
    }
    if (int64_t(c.text.size()) > profiledisk::maxBytes) {
        failure = "it would be larger than 64 MiB";
        return Outcome::FAILED;
    }
    NewVersion version(lock, ownName);
    std::string bytes = c.text.render();
    Stamp written;
    if (!version.make(replaced) || !version.write(bytes) || !version.commit(written)) {
        failure = version.failure;
        return ownName && version.replaced ? Outcome::CHANGING : Outcome::FAILED;
    }
    c.known = std::move(bytes);
    c.stamp = written;
    c.pending = false;
    return Outcome::WRITTEN;
}

// Takes the lock of the file the content's name leads to, waiting for it
// until `deadline`, and writes the changes in the file as the last program
// that wrote it left it: two programs that share the file lose none of
// each other's keys, and the later of two changes of one key stays.
Outcome writeLocked(ProfileContent& c, Clock::time_point deadline, std::string& failure)
{
    for (int round = 0;; ++round) {
        const Place place = profiledisk::locate(c.file);
        if (!place.refusal.empty()) {
            c.unreadable(place.refusal, place.stamp);
            failure = place.refusal;
            return Outcome::FAILED;
        }
        FileLock lock;
        const FileLock::Taken taken = lock.take(place.file, place.stamp, deadline);
        if (taken == FileLock::Taken::HELD_ELSEWHERE)
            return Outcome::LOCK_HELD;
        if (taken == FileLock::Taken::FAILED) {
            failure = lock.failure;
            return Outcome::FAILED;
        }
        // Where the name leads is looked at again under the lock: a link
        // retargeted while the lock was waited for is followed anew, and
        // the lock, the read, the temporary and the rename are all of the
        // one file it leads to.
        const Place held = profiledisk::locate(c.file);
        Outcome outcome = Outcome::CHANGING;
        if (held.refusal.empty() && held.file == place.file && lock.covers(held.file)) {
            sendAway(c, held.file);
            if (c.follow(held, ProfileLook::BYTES, lock.folder(), lock.name()))
                outcome = replaceFile(c, lock, taken == FileLock::Taken::NO_LOCKS, held.stamp, failure);
            else
                failure = "it kept changing while it was read";
        } else {
            failure = "it kept changing while it was looked at";
        }
        // Without locks, a write that another's replaced is made again in
        // what that one wrote. A file that keeps changing is looked at
        // again a few times at once, then now and then until the deadline.
        if (outcome != Outcome::CHANGING || (round >= maxRounds && Clock::now() >= deadline))
            return outcome;
        if (round >= maxRounds)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void tellFailure(ProfileContent& c, const std::string& failure)
{
    for (const auto& through : c.changesThrough) {
        through.first->failure = failure;
        ++through.first->failures;
    }
}

} // namespace

bool ProfileContent::follow(const Place& place, ProfileLook look, int folder, const std::string& name)
{
    if (!place.refusal.empty()) {
        unreadable(place.refusal, place.stamp);
        return true;
    }
    if (loaded && place.stamp.sameVersion(stamp) &&
        (!stamp.racy || !whyUnreadable.empty() || look == ProfileLook::STAMP ||
         (look == ProfileLook::BYTES_NOW_AND_THEN && Clock::now() - readAt < recheckSpacing)))
        return true;
    std::string bytes, why;
    Stamp version;
    switch (profiledisk::readFile(folder, name, place, bytes, version, why)) {
    case Read::ABSENT:
        becomes(std::string(), Stamp());
        return true;
    case Read::REFUSED:
        unreadable(why, place.stamp);
        return true;
    case Read::BYTES:
        readAt = Clock::now();
        becomes(std::move(bytes), version);
        return true;
    case Read::MOVED:
        break;
    }
    return false;
}

// Bytes equal to those known cost no parse: only the stamp is new.
void ProfileContent::becomes(std::string bytes, const Stamp& version)
{
    const bool same = loaded && whyUnreadable.empty() && bytes == known;
    stamp = version;
    if (same)
        return;
    known = std::move(bytes);
    whyUnreadable.clear();
    loaded = true;
    rebuild();
}

// A file that is there but cannot be read holds, for the copy, only the
// changes made in it, which wait until it can be read and written.
void ProfileContent::unreadable(const std::string& why, const Stamp& version)
{
    if (loaded && whyUnreadable == why && stamp.sameVersion(version))
        return;
    whyUnreadable = why;
    stamp = version;
    known.clear();
    loaded = true;
    rebuild();
}

void ProfileContent::rebuild()
{
    text.parse(known);
    pending = false;
    for (const Change& c : changes)
        pending = text.set(c.section, c.key, c.text) || pending;
}

void ProfileContent::keep(const Change& change)
{
    auto kept = changeOf.emplace(upperCp1250(change.section) + '\n' + upperCp1250(change.key), changes.size());
    if (kept.second) {
        changes.push_back(change);
        ++changesThrough[change.name];
        return;
    }
    Change& old = changes[kept.first->second];
    if (old.name != change.name) {
        if (--changesThrough[old.name] == 0)
            changesThrough.erase(old.name);
        ++changesThrough[change.name];
        old.name = change.name;
    }
    old.key = change.key;
    old.text = change.text;
}

std::vector<Change> ProfileContent::drop(ProfileName* name)
{
    std::vector<Change> dropped, kept;
    for (Change& c : changes)
        (c.name == name ? dropped : kept).push_back(std::move(c));
    clearChanges();
    for (const Change& c : kept)
        keep(c);
    rebuild();
    return dropped;
}

void ProfileContent::clearChanges()
{
    changes.clear();
    changeOf.clear();
    changesThrough.clear();
}

namespace {

// A write that fails leaves the changes waiting in the copy, to be made
// in the file as it is then by a later try (the next flush, or use spaced
// from this one, or the end), as when one that may not wait finds another
// program's lock: a change reaches the file as soon as it can be written.
bool attempt(const std::shared_ptr<ProfileContent>& held, const WriteAttempt& how)
{
    ProfileContent& c = *held;
    if (c.changes.empty()) {
        letGoIfDone(c);
        return true;
    }
    if (how.spaced && Clock::now() < c.retryAt)
        return true;
    std::string failure;
    Outcome outcome = writeLocked(c, how.deadline, failure);
    const bool busy = outcome == Outcome::LOCK_HELD || outcome == Outcome::CHANGING;
    c.lockGivenUp = busy && !how.deferIfHeld;
    if (outcome != Outcome::WRITTEN)
        c.retryAt = Clock::now() + retrySpacing;
    if (busy && how.deferIfHeld)
        return true;
    c.lastWrite = Clock::now();
    if (outcome == Outcome::LOCK_HELD)
        failure = "another program kept it locked";
    if (outcome != Outcome::WRITTEN) {
        tellFailure(c, failure);
        return false;
    }
    c.clearChanges();
    letGoIfDone(c);
    return true;
}

} // namespace

ProfileFile::ProfileFile(const std::string& path) : enginePath(path)
{
    CopiesLock lock(copies().lock);
    ProfileName*& known = copies().nameOf[upperCp1250(path)];
    if (!known) {
        copies().names.emplace_back();
        known = &copies().names.back();
        known->enginePath = path;
    }
    name = known;
    ++name->copies;
    failuresBefore = name->failures;
}

ProfileFile::~ProfileFile()
{
    CopiesLock lock(copies().lock);
    finish();
    if (--name->copies > 0)
        return;
    // The changes of a name that could not be written go with its last copy.
    const std::vector<std::shared_ptr<ProfileContent>> changed = copies().changed;
    for (const std::shared_ptr<ProfileContent>& c : changed)
        if (c->changesThrough.count(name)) {
            c->drop(name);
            letGoIfDone(*c);
        }
}

const std::string& ProfileFile::writeFailure() const { return name->failure; }

unsigned ProfileFile::failedWrites() const { return name->failures.load() - failuresBefore; }

ProfileContent& ProfileFile::use(ProfileLook look)
{
    const std::string host = toHostPath(enginePath);
    for (int round = 0;; ++round) {
        const Place place = profiledisk::locate(host);
        if (!content || place.file != ledTo) {
            content = contentOf(place.file);
            ledTo = place.file;
        }
        // The name's changes follow it: those made while it led elsewhere,
        // or sent to where it led when they were written, come here.
        std::vector<std::shared_ptr<ProfileContent>> elsewhere;
        for (const std::shared_ptr<ProfileContent>& c : copies().changed)
            if (c != content && c->changesThrough.count(name))
                elsewhere.push_back(c);
        for (const std::shared_ptr<ProfileContent>& c : elsewhere)
            moveChanges(*c, content, name);
        if (content->follow(place, look, AT_FDCWD, place.file) || round == maxRounds)
            return *content;
    }
}

std::string ProfileFile::readString(const std::string& section, const std::string& key, const std::string& fallback)
{
    CopiesLock lock(copies().lock);
    std::string value;
    return use(ProfileLook::BYTES_NOW_AND_THEN).text.find(section, key, value) ? value : fallback;
}

int ProfileFile::readInt(const std::string& section, const std::string& key, int fallback)
{
    CopiesLock lock(copies().lock);
    std::string value;
    if (!use(ProfileLook::BYTES_NOW_AND_THEN).text.find(section, key, value))
        return fallback;
    long n = std::strtol(value.c_str(), nullptr, 10);
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return int(n);
}

bool ProfileFile::write(const std::string& section, const std::string& key, const std::string& value)
{
    CopiesLock lock(copies().lock);
    return change(section, key, value, true);
}

bool ProfileFile::put(const std::string& section, const std::string& key, const std::string& value)
{
    CopiesLock lock(copies().lock);
    return change(section, key, value, false);
}

bool ProfileFile::flush()
{
    CopiesLock lock(copies().lock);
    return writeOwn(WriteAttempt::tryOnce());
}

bool ProfileFile::finish()
{
    CopiesLock lock(copies().lock);
    // A lock just waited for in vain is not waited for again at once.
    const bool gaveUp = content && content->lockGivenUp;
    return writeOwn(WriteAttempt::waitUntil(gaveUp ? Clock::now() : Clock::now() + lockPatience()));
}

bool ProfileFile::change(const std::string& section, const std::string& key, const std::string& value, bool now)
{
    std::string sectionName = section, keyName = key;
    if (!ProfileText::heldNames(sectionName, keyName))
        return false;
    // While changes of this name wait, what another program did to the file
    // is seen when they are written: a change then costs no look at the disk.
    const bool waits = content && content->changesThrough.count(name);
    ProfileContent& c = waits ? *content : use(ProfileLook::STAMP);
    const std::string text = keyName + "=" + ProfileText::oneLine(value);
    const bool differs = c.text.set(sectionName, keyName, text);
    // A change the copy holds already is kept all the same unless the copy
    // is known to be what the file holds: the file may hold another value
    // by the time it is written.
    const bool fileHoldsIt = !waits && c.changes.empty() && !c.stamp.racy && c.whyUnreadable.empty();
    if (differs || !fileHoldsIt) {
        c.keep(Change{sectionName, keyName, text, name});
        holdChanges(content);
    }
    c.pending = differs || c.pending;
    if (c.changes.empty())
        return true;
    if (now)
        return writeOwn(WriteAttempt::waitUntil(Clock::now() + lockPatience()));
    if (c.lastWrite == Clock::time_point() || Clock::now() - c.lastWrite >= writeSpacing)
        return writeOwn(WriteAttempt::tryOnceSpaced());
    return true;
}

bool ProfileFile::writeOwn(const WriteAttempt& how)
{
    // Each content that holds changes of this name is tried once, also one
    // that a write here sends them to (a link retargeted).
    bool ok = true;
    std::vector<const ProfileContent*> tried;
    for (;;) {
        std::shared_ptr<ProfileContent> next;
        for (const std::shared_ptr<ProfileContent>& c : copies().changed)
            if (c->changesThrough.count(name) &&
                std::find(tried.begin(), tried.end(), c.get()) == tried.end()) {
                next = c;
                break;
            }
        if (!next)
            return ok;
        tried.push_back(next.get());
        ok = attempt(next, how) && ok;
    }
}

std::string readProfileString(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& fallback)
{
    return ProfileFile(file).readString(section, key, fallback);
}

int readProfileInt(const std::string& file, const std::string& section, const std::string& key, int fallback)
{
    return ProfileFile(file).readInt(section, key, fallback);
}

bool writeProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value)
{
    return ProfileFile(file).write(section, key, value);
}

void writeWaitingProfiles()
{
    if (copies().waiting.load(std::memory_order_relaxed) == 0)
        return;
    CopiesLock lock(copies().lock);
    // Each is tried once: one whose lock another program holds waits on.
    const std::vector<std::shared_ptr<ProfileContent>> changed = copies().changed;
    for (const std::shared_ptr<ProfileContent>& c : changed)
        attempt(c, WriteAttempt::tryOnceSpaced());
}

bool writeWaitingProfiles(std::chrono::milliseconds patience)
{
    const Clock::time_point deadline = Clock::now() + patience;
    std::unique_lock<std::recursive_timed_mutex> lock(copies().lock, std::defer_lock);
    if (!lock.try_lock_until(deadline))
        return false;
    const WriteAttempt how = WriteAttempt::waitUntil(deadline);
    const std::vector<std::shared_ptr<ProfileContent>> changed = copies().changed;
    for (const std::shared_ptr<ProfileContent>& c : changed)
        attempt(c, how);
    return true;
}

} // namespace platform
