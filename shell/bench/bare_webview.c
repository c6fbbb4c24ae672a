/* The baseline of the shell benchmark: a bare WebKitGTK window, 1200 x 820, showing the same static
 * export from disk under its own scheme with the same path fallbacks, and nothing else. */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

/* Set once in main from the command line, and read by serve for every request. */
static const char *root_dir;

/* Looks at the text after the last dot anywhere in the path, so "/a.b/c" yields ".b/c" and falls
   back to octet-stream. */
static const char *content_type(const char *path) {
  const char *dot = strrchr(path, '.');
  if (!dot) return "application/octet-stream";
  if (!strcmp(dot, ".html")) return "text/html; charset=utf-8";
  if (!strcmp(dot, ".txt")) return "text/x-component";
  if (!strcmp(dot, ".js")) return "text/javascript; charset=utf-8";
  if (!strcmp(dot, ".css")) return "text/css; charset=utf-8";
  if (!strcmp(dot, ".svg")) return "image/svg+xml";
  if (!strcmp(dot, ".png")) return "image/png";
  if (!strcmp(dot, ".woff2")) return "font/woff2";
  if (!strcmp(dot, ".json")) return "application/json";
  return "application/octet-stream";
}

/* Tries path, path.html and path/index.html, and the first regular file wins: "/about" finds
   root/about.html. The host part of the URI is ignored. */
static void serve(WebKitURISchemeRequest *request, gpointer unused) {
  (void)unused;
  const char *path = webkit_uri_scheme_request_get_path(request);
  const char *suffixes[] = {"", ".html", "/index.html"};
  char *file = NULL;
  for (int i = 0; i < 3 && !file; i++) {
    char *candidate = g_strconcat(root_dir, path, suffixes[i], NULL);
    if (g_file_test(candidate, G_FILE_TEST_IS_REGULAR)) file = candidate; else g_free(candidate);
  }
  /* Unknown paths get the root index.html, so client-side routes still load the app. */
  if (!file) file = g_strconcat(root_dir, "/index.html", NULL);
  gchar *body = NULL;
  gsize size = 0;
  /* Reached when even the chosen file cannot be read; the request then ends with a not-found
     error. */
  if (!g_file_get_contents(file, &body, &size, NULL)) {
    GError *error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_free(file);
    return;
  }
  /* The stream takes ownership of body and frees it with g_free once it is consumed. */
  GInputStream *stream = g_memory_input_stream_new_from_data(body, (gssize)size, g_free);
  WebKitURISchemeResponse *response = webkit_uri_scheme_response_new(stream, (gint64)size);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, content_type(file));
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type(file));
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_free(file);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    g_printerr("usage: bare_webview <static export folder>\n");
    return 2;
  }
  root_dir = argv[1];
  gtk_init(NULL, NULL);
  WebKitWebContext *context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bare", serve, NULL, NULL);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 820);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget *view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  /* Closing the window ends gtk_main and the program. */
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
