// How a settings page hears that it is to show the image again (settings
// read, loaded or learned): a callable that runs `refresh` on the interface
// thread each time, for as long as `receiver` lives.
#pragma once

#include <QObject>

#include <functional>

using SettingsRefresh = std::function<void(QObject *receiver, std::function<void()> refresh)>;

// A refresh with every emission of `sender`'s `signal`.
template <typename Sender>
SettingsRefresh refresh_on(Sender *sender, void (Sender::*signal)())
{
    return [sender, signal](QObject *receiver, std::function<void()> refresh) {
        QObject::connect(sender, signal, receiver, std::move(refresh));
    };
}
