package com.plindarow.marquetto2;

// Loads the library a Java host ships (its path the only argument) into a plain JVM and calls two of
// its natives; their log lines on stderr show that the library is whole and its natives are found.
public final class LoadCheck {
    private LoadCheck() {}

    public static void main(String[] args) {
        Marquetto.loadNative(args[0]);
        Marquetto.message("loaded \ud83c\udfb0");
        Marquetto.pushId("no task");
    }
}
