/* A round trip through the API from C (c_api.c); 0 when every step held. */
#ifndef C_API_H
#define C_API_H

#ifdef __cplusplus
extern "C" {
#endif

int c_api_round_trip(void);

#ifdef __cplusplus
}
#endif

#endif
