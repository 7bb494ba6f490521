#pragma once
// The record/play pipe: joins the recording thread and the playback thread to the recording
// file, path m_pathPrefix + "rec.pcm" (a RIFF WAVE file: PCM, mono, 22050 Hz, 16 bits).
// While recording, every buffer the recording thread hands over is written to the file; while
// playing back, the playback thread's buffers are filled from it until it ends.
//
// Threads:
// - StartRecording, StopRecording, StartPlayback, StopPlayback, the constructor and the
//   destructor run on the window thread.
// - WriteRecordedBuffer runs on the recording thread; FillPlaybackBuffer on the playback thread
//   (and on the window thread for the first three fills, inside StartPlayback).
// - OnPlayEnd runs on whichever thread found the end of the data, with no lock of the pipe held.
// Locks: m_writerLock guards m_writer and m_writeFailed: WriteRecordedBuffer holds it around
// its use of the writer, StopRecording around the deletion. m_readerLock guards m_reader: the
// fill and StopPlayback both use and delete it under it, and whoever deletes it sets it to null.
// No message box is shown while a lock is held; the recording thread never waits for the window
// thread.

#include "sound/PtrFifo.h"
#include "sound/SoundFile.h"
#include "sound/SoundIn.h"
#include "sound/SoundOut.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class CPipe {
public:
    // Starts the two sound threads and registers the callbacks with this pipe as the owner.
    CPipe();
    // Shutdown().
    virtual ~CPipe();
    CPipe(const CPipe&) = delete;
    CPipe& operator=(const CPipe&) = delete;

    // A playback has ended because the file has no more data, or could not start because the
    // file could not be opened. May run on the playback thread; an override must not wait for
    // the window thread.
    virtual void OnPlayEnd() {}

    // The recorder's device went away during a take, which has ended with what it had recorded.
    // Runs on the window thread after the box that says so (not once Shutdown has begun).
    virtual void OnRecordingLost() {}

    // Ends a recording as a complete file, stops a playback, waits until both devices gave back
    // all their buffers, then ends the two threads; nothing of the pipe runs on them afterwards.
    // A derived class whose OnPlayEnd uses its own members calls it in its destructor, before
    // those members go. Window thread; a second call does nothing more.
    void Shutdown();

    // Opens the input device, moves the previous recording aside (its name gains the time it
    // was made: "rec-YYYYMMDD-HHMMSS.pcm"), then creates the recording file. False, after one
    // message box saying why (no input device, a previous recording that cannot be moved, a
    // file that cannot be created), when nothing records; the previous recording is then left
    // as it was, or under its new name.
    bool StartRecording();
    void StopRecording();
    // Closes the recording file as StopRecording does, its sizes written, without waiting for
    // the recorder: buffers that come later find no file. For a program that must end now while
    // its window thread does not answer. Any thread.
    void FinishRecordingFile() { CloseWriter(); }
    void StartPlayback();
    void StopPlayback();

    static void RecordCallback(CBuffer* buffer, void* owner);
    static void PlayCallback(CBuffer* buffer, void* owner);
    void WriteRecordedBuffer(CBuffer* buffer);
    void FillPlaybackBuffer(CBuffer* buffer);

    // Whether the recording's play-back is heard now (until its last buffer has played).
    bool IsPlayingBack() const { return m_player.IsPlaying(); }

    // The recording file's path.
    std::string RecordingPath() const { return m_pathPrefix + "rec.pcm"; }

    // Put in front of "rec.pcm"; written only by the window's Open command (window thread).
    std::string m_pathPrefix;

protected:
    CPtrFifo m_fifo1;
    CPtrFifo m_fifo2;
    CSoundFile* m_writer = nullptr;  // owned; guarded by m_writerLock
    CSoundFile* m_reader = nullptr;  // owned; guarded by m_readerLock
    CSoundOut m_player;
    CSoundIn m_recorder;

private:
    // Deletes the writer, closing the file; reports a file that could not be completed.
    void CloseWriter();
    // Shows "Unable to write to file 'path': reason" from the window thread, without waiting for
    // it; `reason` is the errno of the failed write (0: none known).
    static void ReportWriteFailure(const std::string& path, int reason);
    // The recorder's device went away during a take: shows why from the window thread.
    static void RecordingDeviceLost(void* owner);
    // The player's device went away during a playback: ends it as at its end, and shows why
    // from the window thread.
    static void PlaybackDeviceLost(void* owner);

    std::mutex m_writerLock;
    std::mutex m_readerLock;
    std::string m_writerPath;    // guarded by m_writerLock: the file m_writer writes
    bool m_writeFailed = false;  // guarded by m_writerLock: shown once per recording
    // False from Shutdown on: a box posted by a sound thread then calls no virtual of the pipe.
    // Written by Shutdown; read where the posted box runs: the window thread, or the sound thread
    // itself when no application carries work to a window thread (then at the same time).
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};
