/*
 * Carries host calls from C++ to Java through JNI, and Java's messages back to the game. Call
 * finds a static method by class, name and a signature built from the argument types, runs it and
 * copies the result into a HostValue; CallActivity does the same for void instance methods of the
 * activity. Both work inside a local reference frame, which has to be popped on every way out. In
 * the other direction, the exported sendMessage function hands its strings to
 * HostPlugin::SendToGame. Outside Android the code compiles to nothing.
 */
#include "platform/android/AndroidJniHost.h"

#ifdef __ANDROID__

#include "engine/Log.h"

#include <jni.h>

#include <algorithm>

// The engine's SDL port owns the Java VM and the activity; these two entry points of its Android
// glue hand them out without an SDL type crossing into this layer.
extern "C" void* SDL_AndroidGetJNIEnv(void);
extern "C" void* SDL_AndroidGetActivity(void);

namespace {

// A JNIEnv is valid only on its own thread, so it is fetched for each call and not stored.
JNIEnv* Env() {
    return static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
}

// FindClass expects slashes: "com.orvo.plugin.OrvoPlugin" becomes "com/orvo/plugin/OrvoPlugin".
std::string JavaClassPath(std::string name) {
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

// JNI needs the return type in the signature before the call, so it is looked up by method name:
// 'Z' boolean, 'S' string, 'V' void. A name not listed is called as void and gives monostate.
char ResultKind(const std::string& method) {
    if (method == "IsVideoReady" || method == "IsBannerReady" || method == "IsRedPackVersion") return 'Z';
    if (method == "GetVersionName" || method == "GetChannel" || method == "GetPid" ||
        method == "getNickName" || method == "getAvatarUrl")
        return 'S';
    return 'V';
}

// Converts the arguments and builds the JNI signature; local references are released by the caller's frame.
std::string Arguments(JNIEnv* env, const std::string& method, const std::vector<HostValue>& args,
                      std::vector<jvalue>& out) {
    std::string signature = "(";
    // The second parameter of SetCustomValue is declared as Object. ("kRealName", 1) therefore
    // gives "(Ljava/lang/String;Ljava/lang/Object;)", whereas a lone integer for DoVibrate gives
    // "(I)". JNI matches signatures exactly and converts nothing.
    bool boxed = method == "SetCustomValue";
    for (size_t i = 0; i < args.size(); ++i) {
        jvalue v{};
        const HostValue& a = args[i];
        bool asObject = boxed && i == 1;
        if (auto* s = std::get_if<std::string>(&a)) {
            v.l = env->NewStringUTF(s->c_str());
            signature += asObject ? "Ljava/lang/Object;" : "Ljava/lang/String;";
        } else if (auto* n = std::get_if<int>(&a)) {
            if (asObject) {
                // A primitive int cannot be passed as an Object, so Integer.valueOf wraps it
                // first.
                jclass integer = env->FindClass("java/lang/Integer");
                jmethodID valueOf = env->GetStaticMethodID(integer, "valueOf", "(I)Ljava/lang/Integer;");
                v.l = env->CallStaticObjectMethod(integer, valueOf, jint(*n));
                env->DeleteLocalRef(integer);
                signature += "Ljava/lang/Object;";
            } else {
                v.i = *n;
                signature += "I";
            }
        } else if (auto* b = std::get_if<bool>(&a)) {
            v.z = *b ? JNI_TRUE : JNI_FALSE;
            signature += "Z";
        } else {
            // A monostate argument becomes a Java null, typed as Object.
            v.l = nullptr;
            signature += "Ljava/lang/Object;";
        }
        out.push_back(v);
    }
    signature += ")";
    return signature;
}

// Most JNI functions must not be called while an exception is pending, so this logs and clears it.
// Returns true if there was one, in which case the call's result must not be used.
bool TakeException(JNIEnv* env, const std::string& where) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    engine::log::Error("host call {0} raised an exception", where);
    return true;
}

// Copies the characters before releasing them, so the result outlives the Java reference. A null
// reference gives an empty string.
std::string ReadString(JNIEnv* env, jobject value) {
    if (!value) return {};
    const char* chars = env->GetStringUTFChars(static_cast<jstring>(value), nullptr);
    std::string text = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(static_cast<jstring>(value), chars);
    return text;
}

}  // namespace

HostValue AndroidJniHost::Call(const std::string& className, const std::string& method,
                               const std::vector<HostValue>& args) {
    JNIEnv* env = Env();
    if (!env) return std::monostate{};
    const std::string where = className + "." + method;
    // Local references made from here on, such as the class, the arguments and a returned string,
    // are freed together by PopLocalFrame.
    env->PushLocalFrame(16);
    HostValue result;
    jclass cls = env->FindClass(JavaClassPath(className).c_str());
    if (!cls || TakeException(env, where)) {
        env->PopLocalFrame(nullptr);
        return result;
    }
    std::vector<jvalue> values;
    std::string signature = Arguments(env, method, args, values);
    char kind = ResultKind(method);
    signature += kind == 'Z' ? "Z" : kind == 'S' ? "Ljava/lang/String;" : "V";
    jmethodID id = env->GetStaticMethodID(cls, method.c_str(), signature.c_str());
    if (!id || TakeException(env, where)) {
        env->PopLocalFrame(nullptr);
        return result;
    }
    if (kind == 'Z') {
        jboolean b = env->CallStaticBooleanMethodA(cls, id, values.data());
        if (!TakeException(env, where)) result = b == JNI_TRUE;
    } else if (kind == 'S') {
        jobject s = env->CallStaticObjectMethodA(cls, id, values.data());
        // A null answer leaves the result as monostate, which keeps it distinct from an empty
        // string.
        if (!TakeException(env, where) && s) result = ReadString(env, s);
    } else {
        env->CallStaticVoidMethodA(cls, id, values.data());
        TakeException(env, where);
    }
    env->PopLocalFrame(nullptr);
    return result;
}

void AndroidJniHost::CallActivity(const std::string& method, const std::vector<HostValue>& args) {
    JNIEnv* env = Env();
    auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
    if (!env || !activity) return;
    env->PushLocalFrame(16);
    std::vector<jvalue> values;
    std::string signature = Arguments(env, method, args, values) + "V";
    // The class is taken from the activity object itself, so methods declared by a subclass are
    // found too.
    jclass cls = env->GetObjectClass(activity);
    jmethodID id = env->GetMethodID(cls, method.c_str(), signature.c_str());
    if (id && !TakeException(env, method)) {
        env->CallVoidMethodA(activity, id, values.data());
        TakeException(env, method);
    } else {
        // A failed lookup returns a null id and leaves an exception pending, which must be cleared
        // before further JNI calls.
        TakeException(env, method);
    }
    env->PopLocalFrame(nullptr);
    // This reference was obtained before the frame was pushed, so popping the frame does not free
    // it.
    env->DeleteLocalRef(activity);
}

// Returns a global reference to a new java.util.HashMap, or nullptr without an environment or
// after an exception. The caller owns it and must release it with DeleteGlobalRef.
void* AndroidJniHost::NewHashMap(const std::map<std::string, std::string>& map) {
    JNIEnv* env = Env();
    if (!env) return nullptr;
    env->PushLocalFrame(int(map.size()) * 2 + 8);
    jclass cls = env->FindClass("java/util/HashMap");
    jmethodID create = env->GetMethodID(cls, "<init>", "()V");
    jmethodID put = env->GetMethodID(cls, "put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;");
    jobject hashMap = env->NewObject(cls, create);
    for (const auto& [key, value] : map) {
        jstring k = env->NewStringUTF(key.c_str());
        jstring v = env->NewStringUTF(value.c_str());
        // put returns the previous value as a new local reference; dropping it and both strings on
        // each pass keeps a large map from filling the reference table.
        env->DeleteLocalRef(env->CallObjectMethod(hashMap, put, k, v));
        env->DeleteLocalRef(k);
        env->DeleteLocalRef(v);
    }
    // The global reference is made before the pop, which would otherwise free the map along with
    // the frame.
    jobject global = TakeException(env, "HashMap.put") ? nullptr : env->NewGlobalRef(hashMap);
    env->PopLocalFrame(nullptr);
    return global;
}

// The JVM finds this function by its name, which encodes the class com.orvo.plugin.GameBridge and
// the method sendMessage; renaming or moving the Java side requires the same change here. Null
// strings arrive in the game as empty ones.
extern "C" JNIEXPORT void JNICALL Java_com_orvo_plugin_GameBridge_sendMessage(JNIEnv* env, jclass,
                                                                              jstring object, jstring method,
                                                                              jstring argument) {
    HostPlugin::SendToGame(ReadString(env, object), ReadString(env, method), ReadString(env, argument));
}

#endif  // __ANDROID__
