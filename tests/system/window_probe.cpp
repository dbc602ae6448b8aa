// The fault runs' hands and eyes under X: asks a window to close, or sums the pixels of a part of it.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The command line is checked in full before the display is opened, then one of two jobs runs on
// that connection and its result becomes the exit status. Closing a window interns two atoms and
// sends a checked event; summing fetches an image from the server and hashes its bytes. Both wait
// for the server's answer, so status 0 means it accepted the request, 1 an X failure and 2 bad
// usage. Replies and errors from xcb belong to the caller, so each is freed before the connection
// is closed.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr) atom = reply->atom;
    std::free(reply);
    return atom;
}

// Base 0 takes hex as well as decimal, so 0x1e00007 reads as 31457287, while a leading 0 means
// octal. The end pointer must have moved and stand on the terminator, which rejects an empty text
// and one like 12px.
bool Number(const char* text, unsigned long& value) {
    char* end = nullptr;
    value = std::strtoul(text, &end, 0);
    return end != text && *end == '\0';
}

// What a window manager's close box sends: the window's owner decides what closing means.
int Close(xcb_connection_t* connection, xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // An empty event mask delivers it to the client that made the window, as the protocol asks.
    const xcb_void_cookie_t sent =
        xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // The check waits for the server, so the event is out of xcb's buffer before main disconnects.
    // No error means only that the event was accepted, not that the window has closed.
    xcb_generic_error_t* error = xcb_request_check(connection, sent);
    const int status = error == nullptr ? 0 : 1;
    if (error != nullptr)
        std::fprintf(stderr, "window_probe: X error %d closing window %u\n", error->error_code, window);
    std::free(error);
    return status;
}

// FNV-1a over the pixels: equal sums mean the part looks the same.
int Sum(xcb_connection_t* connection, xcb_window_t window, const unsigned long (&box)[4]) {
    xcb_generic_error_t* error = nullptr;
    // X refuses a rectangle that reaches outside the window's visible bounds. The error stays null
    // if the connection itself broke, which is why the message below can print 0.
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                                          static_cast<std::int16_t>(box[0]), static_cast<std::int16_t>(box[1]),
                                          static_cast<std::uint16_t>(box[2]), static_cast<std::uint16_t>(box[3]), ~0u),
                            &error);
    if (image == nullptr) {
        std::fprintf(stderr, "window_probe: cannot read the pixels of window %u (X error %d)\n", window,
                     error != nullptr ? error->error_code : 0);
        std::free(error);
        return 1;
    }
    const std::uint8_t* data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    // Every raw byte of the reply goes in, in order, with the product wrapping at 64 bits. Pixel
    // depth and byte order therefore count too, so compare only sums taken on the same kind of
    // display.
    std::uint64_t sum = 1469598103934665603ull;
    for (int i = 0; i < length; ++i) sum = (sum ^ data[i]) * 1099511628211ull;
    std::free(image);
    std::printf("%016llx\n", static_cast<unsigned long long>(sum));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    unsigned long window = 0;
    unsigned long box[4] = {};
    const bool close = command == "close" && argc == 3 && Number(argv[2], window);
    const bool sum = command == "sum" && argc == 7 && Number(argv[2], window) && Number(argv[3], box[0]) &&
                     Number(argv[4], box[1]) && Number(argv[5], box[2]) && Number(argv[6], box[3]);
    if (!close && !sum) {
        std::fputs("usage: window_probe close WINDOW | window_probe sum WINDOW X Y WIDTH HEIGHT\n", stderr);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect hands back a connection object even when it fails, so failure is read from its
    // error state and the object still has to be released.
    if (xcb_connection_has_error(connection) != 0) {
        std::fputs("window_probe: cannot open the display\n", stderr);
        xcb_disconnect(connection);
        return 1;
    }
    const auto id = static_cast<xcb_window_t>(window);
    const int status = close ? Close(connection, id) : Sum(connection, id, box);
    xcb_disconnect(connection);
    return status;
}
