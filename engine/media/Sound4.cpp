/*
 * Plays sound effects that are decoded whole into sound buffers of their own, and keeps the
 * process's one audio device and its primary format. load opens the WAV file, reads its format
 * chunk, picks a codec by format tag, decodes the data and copies it into a new buffer. It reports
 * each failure on the debugger output and, for files a title names, on standard error. Play, pause
 * and resume move the buffer's cursor and the status and notify the playable's observers. A sound
 * made from a file name registers with the application's sound manager, and its finish arrives
 * through OnWAVFinished. The device lives in file-level state: CreateDirectSoundInterface makes
 * it, CreatePrimarySoundBuffer gives it its format once, and DestroySoundBuffer releases it.
 */
#include "media/Sound4.h"

#include "base/DataBuffer.h"
#include "base/File.h"
#include "base/FileReport.h"
#include "graphics/Window.h"
#include "media/SoundCodec.h"
#include "media/SoundManager.h"
#include "platform/Debug.h"
#include "platform/Drives.h"
#include "platform/Platform.h"
#include "script/Element.h"

#include <cstring>
#include <string>

namespace {
// The process's single device, shared by every sound and stream. The flag tells whether its
// primary format is set.
std::unique_ptr<platform::AudioDevice> m_pDirectSound;
bool m_bSoundBufferCreated = false;

// The primary format: PCM mono 22050 Hz 16-bit.
const platform::WaveFormat PRIMARY_FORMAT = platform::WaveFormat::pcm(1, 22050, 16);

// Writes one debugger line and returns false, so that load can return its result directly. A name
// whose second character is a colon starts with a drive letter, and is shown as its path on this
// machine.
bool notLoaded(const CXString& name, const char* reason)
{
    CXString line("sound \"");
    // The name holds the sound-effects folder: the path on this machine.
    line += name.GetAt(1) == ':' ? CXString(platform::toHostPath(name.c_str()).c_str()) : name;
    line += "\" not loaded: ";
    line += reason;
    platform::OutputDebugString(line.c_str());
    return false;
}

// The same for a file that is missing or cannot be played, which the title's
// author is told of on standard error under the name the title gave (the
// sound-effects folder is put before it).
bool refused(CWindow* window, const CXString& name, const char* problem, const CXString& path)
{
    CFileReport::failedAt("sound", CSound4::titleName(window, name), problem, path);
    return notLoaded(name, problem);
}
} // namespace

platform::AudioDevice* CSound4::CreateDirectSoundInterface(CWindow*)
{
    // The device is made only once, and never after the primary format is set. Without a current
    // platform it stays null.
    if (!m_bSoundBufferCreated && !m_pDirectSound)
        if (platform::Platform* p = platform::currentPlatform())
            m_pDirectSound = p->createAudioDevice();
    return m_pDirectSound.get();
}

platform::AudioDevice* CSound4::CreatePrimarySoundBuffer(CWindow* window)
{
    // Only a successful call sets the flag, so a failed call is retried on the next one. A device
    // must exist first.
    if (!m_bSoundBufferCreated && m_pDirectSound) {
        if (m_pDirectSound->setPrimaryFormat(PRIMARY_FORMAT) == platform::AUDIO_OK)
            m_bSoundBufferCreated = true;
        else if (window)
            window->setErrorCode(CWindow::ERROR_SOUND_DEVICE);
    }
    // Returns null until the format is set, even when a device exists.
    return m_bSoundBufferCreated ? m_pDirectSound.get() : nullptr;
}

void CSound4::DestroySoundBuffer()
{
    // After this, the next CreateDirectSoundInterface can make a new device.
    m_pDirectSound.reset();
    m_bSoundBufferCreated = false;
}

platform::AudioDevice* CSound4::getDirectSound() { return m_pDirectSound.get(); }

void CSound4::hearOnlyWithSoundOn(CWindow* window, platform::SoundBuffer* buffer)
{
    // A null window does not mute the buffer.
    if (buffer)
        buffer->setMuted(window && !window->IsSoundOn());
}

CSound4::CSound4(CWindow* w)
    : CPlayable(w), loop(false), flushAfterPlayed(false), notifyOnFinish(true), pausedPosition(0)
{
}

CSound4::CSound4(CWindow* w, const CXString& fileName, bool flush, bool preload)
    : CPlayable(w), loop(false), flushAfterPlayed(flush), notifyOnFinish(true), pausedPosition(0)
{
    type = TYPE_SOUND;
    // The sound is registered before any load, so the manager knows it even when the preload
    // fails.
    if (CSoundManager* m = manager())
        m->add(this, false);
    CreatePrimarySoundBuffer(window);
    setFilename(fileName);
    if (preload)
        load();
}

CSound4::CSound4(CWindow* w, CMElement* element)
    : CPlayable(w), loop(false), flushAfterPlayed(false), notifyOnFinish(true), pausedPosition(0)
{
    CreatePrimarySoundBuffer(window);
    CXString name = element ? element->getPropertyValue(CXString("FILENAME")) : CXString();
    // The name is resolved in the sound-effects folder. Without a window it is used as given.
    setFilename(window ? window->GetSoundFXFullPath(name) : name);
    if (!element)
        return;
    if (element->getPropertyBoolValue(CXString("PRELOAD")) && name.IsString())
        load();
    // LOOP and FLUSHAFTERPLAYED are read after the preload, which does not depend on them.
    loop = element->getPropertyBoolValue(CXString("LOOP"));
    flushAfterPlayed = element->getPropertyBoolValue(CXString("FLUSHAFTERPLAYED"));
}

CSound4::~CSound4()
{
    if (CSoundManager* m = manager())
        m->remove(this);
    if (buffer)
        buffer->stop();
    // The status is cleared before Flush releases the buffer.
    status = 0;
    Flush();
}

CSound4* CSound4::fromResources(CResourcesManager* resources, CWindow* w, const CXString& fileName, bool flush,
                                bool preload)
{
    if (!resources || !fileName.IsString())
        return nullptr;
    if (CFileResolver* found = resources->get(fileName)) {
        // Without RTTI: what the managers share are playables, and one of
        // the sound type is a CSound4.
        CPlayable* playable = static_cast<CPlayable*>(found);
        // If the name is registered for a resource of another type, it is taken out of the
        // resources manager and the caller gets null.
        if (playable->getType() == TYPE_SOUND)
            return static_cast<CSound4*>(playable);
        resources->remove(found);
        return nullptr;
    }
    CSound4* sound = new CSound4(w, fileName, flush, preload);
    resources->add(sound);
    return sound;
}

CXString CSound4::titleName(CWindow* window, const CXString& name)
{
    return withoutFolder(window ? window->GetSoundFXPath() + "\\" : CXString(), name);
}

CXString CSound4::withoutFolder(const CXString& folder, const CXString& name)
{
    // The folder must be longer than one character, and the name longer than the folder. With a
    // null window or an empty sound-effects path, the folder is empty or a lone backslash, so the
    // name is returned as given.
    const bool inFolder = folder.getLength() > 1 && name.getLength() > folder.getLength() &&
                          name.Left(folder.getLength()).equalsIgnoreCase(folder);
    return inFolder ? name.Right(folder.getLength()) : name;
}

CSoundManager* CSound4::manager()
{
    CApplication* app = window ? window->GetApplicationInterface() : nullptr;
    return app ? app->getSoundManagerIfc() : nullptr;
}

bool CSound4::load()
{
    CXString name = getFileName();
    // .SPX files are refused before the file is opened, with no report on standard error.
    if (name.endsWith(CXString(".SPX")))
        return notLoaded(name, "no codec for \".SPX\" files");
    CFile file(window, name, CFile::MODE_READ | CFile::MODE_BINARY);
    if (file.LastError() != 0)
        return refused(window, name, CFileReport::openProblem(file.getFailure()).c_str(), file.getFailure().name);
    // Flush runs only once the file is open, so a file that cannot be opened leaves the old buffer
    // in place.
    Flush();
    tWAVEFORMATEX format;
    tWaveExtension extension;
    if (!CWavChunks(&file, 0, file.Length()).readFormat(&format, &extension))
        return refused(window, name, "cannot be read: not a RIFF WAVE file with a format chunk",
                       file.getOpenedName());
    // What the codecs give and the sound buffers take.
    CSoundCodec* codec = CSoundCodec::getCodec(format.formatTag);
    // Any tag needs a codec and one or two channels. Tag 1 (PCM in the WAVE standard) must also
    // pass isPlayedPcm.
    if (!codec || format.channels == 0 || format.channels > 2 || (format.formatTag == 1 && !isPlayedPcm(format))) {
        const std::string unplayable = "cannot be played: it holds " + describeWaveFormat(format, extension) +
                                       "; only 8- and 16-bit PCM and Microsoft ADPCM, mono or stereo, are played";
        return refused(window, name, unplayable.c_str(), file.getOpenedName());
    }
    // The file is rewound before decoding so that the codec starts at offset 0.
    file.Seek(0, 0);
    codec->decode(&file);
    CDataBuffer* data = codec->getBufferIfc();
    const bool decoded = data && data->getMemoryUsage() > 0;
    platform::AudioDevice* device = getDirectSound();
    int error = platform::AUDIO_OK;
    if (decoded && device)
        buffer = device->createBuffer(data->getMemoryUsage(), *codec->getDesc(), &error);
    if (buffer) {
        void* part = nullptr;
        uint32_t bytes = 0;
        // The lock reports in bytes how much to copy. If the lock fails, the buffer is dropped and
        // the load ends with a debugger line only.
        if (buffer->lock(0, 0, &part, &bytes, nullptr, nullptr, true) == platform::AUDIO_OK) {
            std::memcpy(part, data->getBuffer(), bytes);
            buffer->unlock(part, bytes, nullptr, 0);
        } else {
            buffer.reset();
        }
    }
    // The codec's data has already been copied when the codec is flushed.
    codec->flush();
    // Without a device, decode and format failures are not told on standard error; the load ends
    // with "no sound device".
    if (device && !decoded)
        return refused(window, name, "cannot be played: no sound data could be decoded", file.getOpenedName());
    if (device && error == platform::AUDIO_BAD_FORMAT) {
        const tWAVEFORMATEX* played = codec->getDesc();
        const std::string sizes = "cannot be played: its format's rate or sizes do not hold (" +
                                  std::to_string(played->samplesPerSec) + " Hz, " +
                                  std::to_string(played->avgBytesPerSec) + " bytes a second in frames of " +
                                  std::to_string(played->blockAlign) + " bytes)";
        return refused(window, name, sizes.c_str(), file.getOpenedName());
    }
    if (!buffer)
        return notLoaded(name, !device ? "no sound device" : "its format cannot be played");
    // Only a sound that has a buffer reaches the base class's load.
    CFileResolver::load();
    return true;
}

bool CSound4::Load(const CXString& fileName)
{
    Flush();
    setFilename(fileName);
    return load();
}

void CSound4::Flush()
{
    buffer.reset();
    CFileResolver::release();
}

void CSound4::Play()
{
    if (!buffer)
        load();
    if (!buffer)
        return;
    // Starts from the cursor a pause kept, or from 0. The kept position is cleared afterwards, so
    // the next Play starts at 0 unless the sound is paused again.
    buffer->setCurrentPosition(pausedPosition);
    if (CSoundManager* m = manager())
        m->play(this);
    hearOnlyWithSoundOn(window, buffer.get());
    buffer->play(false);
    pausedPosition = 0;
    notifyOnFinish = true;
    // The old status picks the notification: resumed after a pause, otherwise started.
    int old = status;
    status = STATUS_PLAYING;
    notify(old == STATUS_PAUSED ? NOTIFY_RESUMED : NOTIFY_STARTED);
}

void CSound4::Play(bool looping)
{
    if (!buffer)
        load();
    if (!buffer)
        return;
    buffer->setCurrentPosition(0);
    hearOnlyWithSoundOn(window, buffer.get());
    buffer->play(looping);
    // Re-armed so that the next finish is reported.
    notifyOnFinish = true;
    notify(NOTIFY_STARTED);
}

void CSound4::play()
{
    pausedPosition = 0;
    Play();
}

void CSound4::stop(bool notifyFinish)
{
    notifyOnFinish = notifyFinish;
    Stop();
}

void CSound4::Stop()
{
    if (buffer)
        buffer->stop();
    status = 0;
}

void CSound4::pause()
{
    if (status != STATUS_PLAYING)
        return;
    uint32_t cursor = 0;
    if (buffer)
        buffer->getCurrentPosition(&cursor, nullptr);
    // The cursor is read before Stop, and the paused status is set after it, because Stop clears
    // the status.
    pausedPosition = cursor;
    Stop();
    status = STATUS_PAUSED;
}

void CSound4::resume()
{
    // Any other status leaves the sound as it is.
    if (status == STATUS_PAUSED)
        Play();
}

bool CSound4::IsPlaying() { return buffer && (buffer->status() & platform::SOUND_PLAYING) != 0; }

void CSound4::SetPosition(int bytes)
{
    // Negative positions are ignored.
    if (buffer && bytes >= 0)
        buffer->setCurrentPosition(uint32_t(bytes));
}

void CSound4::setVolume(int v)
{
    if (buffer)
        buffer->setVolume(v);
    // The playable keeps the value even when no buffer is loaded yet.
    CPlayable::setVolume(v);
}

void CSound4::setPanning(int p)
{
    if (buffer)
        buffer->setPan(p);
    CPlayable::setPanning(p);
}

void CSound4::setFrequency(int f)
{
    if (buffer && f >= 0)
        buffer->setFrequency(uint32_t(f));
    CPlayable::setFrequency(f);
}

// The flags are settled and the buffer released before the observers hear
// of the finish: an observer may play the sound again (which a release
// afterwards would silence) or let it go.
void CSound4::OnWAVFinished()
{
    // The flag is read and then re-armed, so a stop(false) silences only one finish.
    bool report = notifyOnFinish;
    notifyOnFinish = true;
    if (flushAfterPlayed)
        Flush();
    if (report)
        notify(NOTIFY_FINISHED);
}
