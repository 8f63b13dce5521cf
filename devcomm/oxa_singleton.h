#ifndef DEVCOMM_OXA_SINGLETON_H
#define DEVCOMM_OXA_SINGLETON_H

// Process-wide objects of the layer. The one instance is built on first use and never destroyed:
// the tracer's unload still reaches it after C++ statics are gone.

namespace Oxa {
namespace Common {
namespace Singleton {

template <typename T>
class Singleton {
public:
    static T& Instance()
    {
        static T* instance = new T();
        return *instance;
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;
    virtual ~Singleton() = default;
};

}  // namespace Singleton
}  // namespace Common
}  // namespace Oxa

#endif
