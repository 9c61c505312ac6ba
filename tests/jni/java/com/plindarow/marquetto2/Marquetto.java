package com.plindarow.marquetto2;

// The test host: every host method the core calls records its name and arguments, the two with a
// result answer scripted texts, and static helpers call the natives as the real host would.
public final class Marquetto {
    private static final char ARG = '\u001f';
    private static final char CALL = '\u001e';
    private static final StringBuilder calls = new StringBuilder();
    private static String installationId = "";
    private static String appInfo = "";
    private static final Marquetto host = new Marquetto();

    private static void record(String name, Object... args) {
        if (calls.length() > 0) calls.append(CALL);
        calls.append(name);
        for (Object arg : args) calls.append(ARG).append(arg);
    }

    // Test controls.
    public static void loadNative(String path) { System.load(path); }
    public static String takeCalls() {
        String all = calls.toString();
        calls.setLength(0);
        return all;
    }
    public static void script(String id, String info) {
        installationId = id;
        appInfo = info;
    }

    // The host methods.
    public static String getInstallationId() { record("getInstallationId"); return installationId; }
    public static void getNotificationId() { record("getNotificationId"); }
    public static String getAppInfo() { record("getAppInfo"); return appInfo; }
    public static void iabGetProducts() { record("iabGetProducts"); }
    public static void iabBuyProduct(String sku, String payload) { record("iabBuyProduct", sku, payload); }
    public static void showAd(String name) { record("showAd", name); }
    public static void loginCompleted(String json) { record("loginCompleted", json); }
    public static void rateUs() { record("rateUs"); }
    public static void crossPromotion() { record("crossPromotion"); }
    public static void upgrade() { record("upgrade"); }
    // A host of another edition might take the address; the core must not call this one.
    public static void upgrade(String address) { record("upgrade(String)", address); }
    public static void setPPECompleted(String key) { record("setPPECompleted", key); }
    public static void goURL(String address) { record("goURL", address); }
    public static void facebookFanPage() { record("facebookFanPage"); }
    public static void setupLocalNotification(int id, int seconds, String text) {
        record("setupLocalNotification", id, seconds, text);
    }
    public static void sendEmail(String address, String subject, String body) {
        record("sendEmail", address, subject, body);
    }
    public static void saveToCameraRoll(String path, String name) { record("saveToCameraRoll", path, name); }
    public static void showRewardedVideo(String network, String data) {
        record("showRewardedVideo", network, data);
    }

    // The natives, as the host declares them.
    native void platformDependentPushNotificationCallback(String id);
    native void platformDependentReceiveNotificationCallback(String text);
    native void platformDependentIABGetProductsCallback(String json);
    native void platformDependentIABBuyProductCallback(String data, String signature);
    native void showMessage(String text);
    native void platformDependentSsaAdFinished(int value);
    native void platformDependentSsaInitSuccess(int value);
    native void platformDependentRewardedVideoFinishedCallback(String first, String data);
    native void platformDependentRewardedVideoFailedCallback(String first, String data, String third);

    // The host's side of each native call.
    public static void pushId(String id) { host.platformDependentPushNotificationCallback(id); }
    public static void receive(String text) { host.platformDependentReceiveNotificationCallback(text); }
    public static void products(String json) { host.platformDependentIABGetProductsCallback(json); }
    public static void bought(String data, String signature) {
        host.platformDependentIABBuyProductCallback(data, signature);
    }
    public static void message(String text) { host.showMessage(text); }
    public static void adFinished(int value) { host.platformDependentSsaAdFinished(value); }
    public static void offerInit(int value) { host.platformDependentSsaInitSuccess(value); }
    public static void videoFinished(String first, String data) {
        host.platformDependentRewardedVideoFinishedCallback(first, data);
    }
    public static void videoFailed(String first, String data, String third) {
        host.platformDependentRewardedVideoFailedCallback(first, data, third);
    }
}
