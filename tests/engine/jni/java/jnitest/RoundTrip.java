package jnitest;

// The Java side of the JNI round-trip test: a native of the test library, and static methods the C++
// side calls.
public final class RoundTrip {
    private RoundTrip() {}

    private static String last = "";

    // Implemented by the test library: "<number of UTF-8 bytes it saw>:<the text>".
    static native String nativeEcho(String text);

    public static void loadNative(String path) {
        System.load(path);
    }

    public static String echoThroughNative(String text) {
        return nativeEcho(text);
    }

    // The UTF-16 code units as Java sees them, e.g. "d83c df70 0000".
    public static String codeUnits(String text) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < text.length(); i++) {
            if (i > 0) out.append(' ');
            out.append(String.format("%04x", (int) text.charAt(i)));
        }
        return out.toString();
    }

    public static String join(String a, int n, String b) {
        return a + "|" + n + "|" + b;
    }

    public static void record(String text) {
        last = text;
    }

    public static String lastRecorded() {
        return last;
    }

    public static int length(String text) {
        return text.length();
    }

    public static void fail() {
        throw new IllegalStateException("asked to fail");
    }
}
