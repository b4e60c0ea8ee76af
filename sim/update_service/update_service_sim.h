// A stand-in for the CAN-LOG update service: HTTP/1.1 on a loopback port with
// keep-alive and chunked responses, running on its own thread so that a
// blocking client can talk to it from the test's thread. It checks the SHA-1
// login answer against its own account and can misbehave on purpose.
// The setters may be called while it runs.
#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <memory>
#include <thread>

class Update_service_sim
{
public:
    enum class Fault {
        None,
        WrongStatus,   // "404 Not Found" instead of "200 OK"
        NoChunking,    // a Content-Length body
        NoSemicolon,   // a second login answer without ";"
        EmptyList,     // no firmware for any co-processor
        ShortImage,    // an image of 2047 bytes
        BigChunk,      // a chunk announced one byte too big for the client's buffer
        Silence,       // reads the request and never answers
        TwoChunks,     // a small body split into two data chunks
        StopMidChunk,  // closes the connection in the middle of a chunk
    };

    Update_service_sim();
    ~Update_service_sim();

    // Listens on 127.0.0.1 (port 0: any free one); false when it cannot.
    bool start(quint16 port = 0);
    quint16 port() const;
    void stop();

    // The account whose login answer is accepted.
    void set_account(const QByteArray &login, const QByteArray &password);
    // at_request: the request number on a connection (1..5) whose response
    // misbehaves; 0 for every request.
    void set_fault(Fault fault, int at_request = 0);
    void set_challenge_length(int length);
    // A fixed challenge instead of a random one.
    void set_challenge(const QByteArray &challenge);
    void set_session(const QByteArray &session, const QByteArray &mode_text);
    // Replaces the list made for the co-processor asked about.
    void set_firmware_list(const QByteArray &body);
    void set_image_size(int size);
    void set_image_chunk_size(int size);

    // Every request received, byte for byte, in order.
    QList<QByteArray> requests() const;
    int connection_count() const;
    // The image the last getupgradefile.php answer carried.
    QByteArray last_image() const;

    // The image served for a version and mode.
    static QByteArray image(int size, quint8 soft, quint8 mode);

    struct Shared;

private:
    class Worker;
    void run(quint16 port);

    std::shared_ptr<Shared> shared_;
    // A plain thread with its own event loop: every Qt object of the service is
    // made and destroyed on it, and join() orders it for ThreadSanitizer.
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    quint16 port_ = 0;
};
