package com.plindarow.marquetto2;

// A host class that has none of the host methods, and one with the wrong signature.
public final class EmptyHost {
    private EmptyHost() {}

    public static int getAppInfo() { return 1; }
}
