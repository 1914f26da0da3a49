// Sound output on Windows: one waveOut device opened per sound (mono,
// 16-bit, the sound's own rate), the samples in one buffer. Everything
// runs on the window's thread; whether the sound still plays is read from
// the buffer's "done" flag, so no callback is needed.
#include <windows.h>
#include <mmsystem.h>

#include <vector>

#include "platform/backend.h"

namespace {
HWAVEOUT device = nullptr;
WAVEHDR header{};
std::vector<int16_t> buffer;

void stop() {
  if (!device) return;
  ::waveOutReset(device);
  ::waveOutUnprepareHeader(device, &header, sizeof header);
  ::waveOutClose(device);
  device = nullptr;
  header = WAVEHDR{};
  buffer.clear();
}

bool play(const int16_t* samples, size_t count, uint32_t rate) {
  stop();
  if (!samples || count == 0 || rate == 0 || count > (1u << 30)) return false;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = rate * 2;
  if (::waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    device = nullptr;
    return false;
  }
  buffer.assign(samples, samples + count);
  header = WAVEHDR{};
  header.lpData = reinterpret_cast<LPSTR>(buffer.data());
  header.dwBufferLength = DWORD(count * 2);
  if (::waveOutPrepareHeader(device, &header, sizeof header) != MMSYSERR_NOERROR ||
      ::waveOutWrite(device, &header, sizeof header) != MMSYSERR_NOERROR) {
    stop();
    return false;
  }
  return true;
}

bool playing() {
  if (!device) return false;
  if (header.dwFlags & WHDR_DONE) {
    stop();
    return false;
  }
  return true;
}

void close() { stop(); }
}  // namespace

const plat_audio_backend win32_audio_backend = {play, stop, playing, close};
