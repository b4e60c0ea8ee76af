// A data race on purpose, with the suppressions in force: ThreadSanitizer must
// report it. If the suppressions ever hide everything, this test turns red.
#include <QByteArray>

#include <thread>

int main()
{
    QByteArray shared(64, 'a');
    int counter = 0;
    std::thread t([&] {
        for (int i = 0; i < 1000; ++i) {
            ++counter;
            shared[i % 64] = char('b' + i % 20);
        }
    });
    for (int i = 0; i < 1000; ++i) {
        ++counter;
        shared[(i + 7) % 64] = char('c' + i % 20);
    }
    t.join();
    return counter > 0 ? 0 : 1;
}
