/* An amount in cents, written in units with two decimals. */

FUNCTION Money( nCents, nWidth )

   RETURN Str( nCents / 100, nWidth, 2 )
