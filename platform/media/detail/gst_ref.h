#pragma once
// RAII handles for GStreamer and GLib objects. A GstRef always owns one reference; how it got it
// is said where it is made:
//   GstRef<T>::adopt(p)   takes over a reference the caller already owns (a "transfer full"
//                         result such as gst_element_get_bus); floating references are sunk first.
//   GstRef<T>::borrow(p)  takes a new reference of its own to an object someone else owns
//                         ("transfer none" results, arguments of callbacks).
// A raw pointer in this layer's code is always borrowed and never outlives its owner.

#include <gst/gst.h>

#include <utility>

namespace platform::media::detail {

inline void releaseRef(GstElement* p)
{
    gst_object_unref(p);
}
inline void releaseRef(GstBus* p)
{
    gst_object_unref(p);
}
inline void releaseRef(GstPluginFeature* p)
{
    gst_object_unref(p);
}
inline void releaseRef(GstMessage* p)
{
    gst_message_unref(p);
}
inline void releaseRef(GSource* p)
{
    g_source_unref(p);
}
inline void releaseRef(GstCaps* p)
{
    gst_caps_unref(p);
}

inline void takeRef(GstElement* p)
{
    gst_object_ref(p);
}
inline void takeRef(GstBus* p)
{
    gst_object_ref(p);
}
inline void takeRef(GstPluginFeature* p)
{
    gst_object_ref(p);
}
inline void takeRef(GstMessage* p)
{
    gst_message_ref(p);
}
inline void takeRef(GSource* p)
{
    g_source_ref(p);
}
inline void takeRef(GstCaps* p)
{
    gst_caps_ref(p);
}

// A new element comes with a floating reference; sinking it makes it the reference we own.
inline void sinkFloating(GstElement* p)
{
    if (p && g_object_is_floating(p)) gst_object_ref_sink(p);
}
inline void sinkFloating(void*) {}

template <class T>
class GstRef {
public:
    GstRef() = default;
    ~GstRef() { reset(); }
    GstRef(const GstRef&) = delete;
    GstRef& operator=(const GstRef&) = delete;
    GstRef(GstRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    GstRef& operator=(GstRef&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }

    static GstRef adopt(T* p)
    {
        sinkFloating(p);
        GstRef r;
        r.m_p = p;
        return r;
    }
    static GstRef borrow(T* p)
    {
        GstRef r;
        if (p) {
            takeRef(p);
            r.m_p = p;
        }
        return r;
    }

    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void reset()
    {
        if (m_p) releaseRef(std::exchange(m_p, nullptr));
    }

private:
    T* m_p = nullptr;
};

// A GLib string or error we own.
struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
    void operator()(GError* p) const { g_error_free(p); }
};

}  // namespace platform::media::detail
