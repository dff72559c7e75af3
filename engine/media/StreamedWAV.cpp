/*
 * Reads a WAV file for a sound stream and owns the stream's sound buffer. Opening looks for the
 * file by its name and, failing that, inside the shared archive. It parses the format and data
 * chunks into the caller's format and makes a 1.2-second buffer in that format. Read, StartRead
 * and setPosition then serve bytes of the data chunk only, counting them in readSoFar. Flush
 * closes the file and releases the buffer, so a pointer handed out through bufferOut is valid only
 * until then.
 */
#include "media/StreamedWAV.h"

#include "base/File.h"
#include "base/FileReport.h"
#include "media/Sound4.h"
#include "platform/Debug.h"

#include <algorithm>
#include <climits>
#include <string>

CStreamedWAV::CStreamedWAV(CWindow* w, const CXString& n, platform::SoundBuffer** bufferOut, tWAVEFORMATEX* f,
                           const CXString& shown)
    : file(nullptr), name(n), shownName(shown), window(w), format(f), dataLength(0), bufferSize(0), dataStart(0),
      inArchive(false), readSoFar(0)
{
    // After a failed open the buffer is null, and null is what the caller receives.
    Open(n);
    if (bufferOut)
        *bufferOut = buffer.get();
}

CStreamedWAV::~CStreamedWAV() { Flush(); }

CXString CStreamedWAV::titleName() const
{
    return shownName.IsString() ? shownName : CSound4::titleName(window, name);
}

void CStreamedWAV::Open(const CXString& n)
{
    Flush();
    name = n;
    inArchive = false;
    const int mode = CFile::MODE_READ | CFile::MODE_BINARY;
    file = new CFile(window, name, mode);
    if (file->LastError() == 0) {
        Open(file, 0, file->Length());
        return;
    }
    // Why the search order found nothing to read: the name may be a full path.
    const CFileFailure unopened = file->getFailure();
    delete file;
    file = nullptr;
    // The entry offset that Seek gives and the entry's size bound the WAV inside the archive file.
    // A negative size counts as 0.
    CBigFileIfc* archive = CFile::getBigFileIfc();
    CFile* shared = CFile::getBigFileHandle();
    int entry = archive && shared ? archive->Seek(name) : -1;
    if (entry >= 0) {
        int64_t end = int64_t(entry) + std::max(archive->GetSize(name), 0);
        // The archive is opened again by its name, so this stream reads and seeks through a handle
        // of its own.
        file = new CFile(nullptr, shared->getOpenedName(), mode);
        if (file->LastError() == 0) {
            inArchive = true;
            // The end is cut to the archive's length.
            Open(file, entry, std::min<int64_t>(end, file->Length()));
            return;
        }
        delete file;
        file = nullptr;
    }
    // The failure reported is the first one, from opening the name itself.
    setErrorCode(CFile::ERROR_OPEN);
    CFileReport::notOpened("sound", titleName(), unopened);
}

bool CStreamedWAV::Open(CFile* f, int64_t start, int64_t end)
{
    CWavChunks chunks(f, start, end);
    tWaveExtension extension;
    // Both the format chunk and the data chunk are needed.
    if (!chunks.readFormat(format, &extension) || !chunks.findData(&dataStart, &dataLength)) {
        platform::OutputDebugString((CXString("sound stream \"") + name + "\": not a RIFF WAVE file").c_str());
        CFileReport::failedAt("sound", titleName(), "cannot be read: not a RIFF WAVE file",
                              f->getOpenedName());
        return false;
    }
    // 1.2 seconds of sound, counted in 32 bits as the format's fields are,
    // in whole sample frames: the refills write where the play cursor
    // stands, and a part frame at the end would shift every sample after
    // the wrap by a byte.
    bufferSize = int(uint32_t(format->avgBytesPerSec) * 1200u / 1000u);
    // For example, 16-bit stereo at 44100 Hz is 176400 bytes a second. That gives 211680 bytes,
    // which is already a multiple of the 4-byte frame.
    if (format->blockAlign > 0)
        bufferSize -= bufferSize % format->blockAlign;
    readSoFar = 0;
    platform::AudioDevice* device = CSound4::getDirectSound();
    int error = platform::AUDIO_OK;
    if (device)
        buffer = device->createBuffer(bufferSize, *format, &error);
    if (!buffer)
        platform::OutputDebugString(
            (CXString("sound stream \"") + name + "\": no sound buffer for its format").c_str());
    // A stream is played as it is stored, without a codec.
    if (device && error == platform::AUDIO_BAD_FORMAT) {
        const std::string why =
            isPlayedPcm(*format)
                ? "cannot be played as a stream: its format's rate or sizes do not hold (" +
                      std::to_string(format->samplesPerSec) + " Hz, frames of " +
                      std::to_string(format->blockAlign) + " bytes)"
                : "cannot be played as a stream: it holds " + describeWaveFormat(*format, extension) +
                      "; streams play 8- and 16-bit PCM, mono or stereo";
        CFileReport::failedAt("sound", titleName(), why.c_str(), f->getOpenedName());
    }
    return buffer != nullptr;
}

int CStreamedWAV::Read(int count, unsigned char* destination)
{
    // Reads at most the rest of the data chunk. With dataLength 10000 and readSoFar 9000, a
    // request for 4000 gives 1000, and the next request gives 0, which the stream takes as the
    // end.
    int n = std::min(count, dataLength - readSoFar);
    if (!file || !destination || n <= 0)
        return 0;
    int64_t at = dataStart + readSoFar;
    // Seeks only when the file is not already where the read continues.
    if (file->Tell() != at)
        file->Seek(int(at), 0);
    int got = file->Read(destination, n);
    if (got <= 0)
        return 0;
    readSoFar += got;
    return got;
}

void CStreamedWAV::StartRead() { setPosition(0); }

void CStreamedWAV::setPosition(long bytes)
{
    // Clamped to the data chunk: with 10000 bytes of data, -5 becomes 0 and 12000 becomes 10000.
    readSoFar = int(std::min<long>(std::max<long>(bytes, 0), dataLength));
    if (file)
        file->Seek(int(dataStart + readSoFar), 0);
}

void CStreamedWAV::Close()
{
    // Only the file closes; the buffer stays.
    delete file;
    file = nullptr;
}

void CStreamedWAV::Flush()
{
    Close();
    buffer.reset();
}
