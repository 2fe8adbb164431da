From sender Tue Dec 22 10:00:00 2026 remote from mailhost
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="1804289383-1798190900=:6656"
Subject: [cm15] mailutils test
To: <user@example.org>
User-Agent: mail (GNU Mailutils 3.15)
Date: Fri, 25 Dec 2026 09:28:20 +0000

--1804289383-1798190900=:6656
Content-Type: text/plain; charset=UTF-8
Content-Disposition: inline
Content-Transfer-Encoding: 8bit
Content-ID: <20261225092820.6656@vm>

Hello,
see the files.

--1804289383-1798190900=:6656
Content-Type: application/octet-stream; name="report.pdf"
Content-Disposition: attachment; filename="report.pdf"
Content-Transfer-Encoding: base64
Content-ID: <20261225092820.6656.1@vm>

3aUEVVX/n1sP0pZwGThDMKmnU2RM6b/Z/CtiiKlHD6FIAJ2ALjvOxOspoayEnLIe1baXxoQVBMg9
PdWIz5TH12IEFKoPAtsAxGjLxorASpu+IUefWaIOV/x7OPcUj4zw2SjUqGkBaAcFLCzpyxXB18Ye
1x0ubiMWr3mFWrhCEru5INVbhXVNRzYj92XKLkJc6LqeEdslwMAIbGateRi3/QDO5rzdgDku/MG+
+belpLetdMRlzuiSbL1I0NLx5J0HYngK0G2XOsYWuamRaFXH/jB8w0a1+zVDn4ESMLmZORHF6uTO
otC0pbv3eh5G9QmFwoEs0BK0P11BBrF8Yt1YvXAfFw6NkNmQlooMWr2BQLLfqfqLco4ZGKLQKMhN
p9C6WIbLYC0/H+km1ZC03R7n5/Wp7Ne4FvGSG1Vljm3wS2PY+WcmdtHlVqW99ksA3gGUBFCZwJe8
+EQRAK9/jUMjhqh5mJLpmVjYAIt93pJASQKOSiB1BuxOMIIpuuub2VKR8NsgApEeewlbnL+Y47Su
q2Q9Tjb3Z1S6YxXAEz8bRCi80p8g06g87ZjNXZ5EpfKOn6HD6c7bx3ybODVw2Pns+cfXXPxfHu4q
GexNAgJCIpZcyeckoGJlh/wqvlF4D/8maXevRYZeXkd8YBJpTzB3zZI+2y/TZK2pSO69wln4ErG9
xf1Az6vT8oTVlAJ/voMknTDnif7XI9Y09SYm3AnL8S0y+BkSEZujPAz/yMpHSVWRkgqYHV9Rn3+8
qWNvoXjwKBBsAl34SoYCFyo6qLYwJm+Kjigq8KZZ
--1804289383-1798190900=:6656
Content-Type: application/octet-stream; name="Übersicht März.xls"
Content-Disposition: attachment; filename="Übersicht März.xls"
Content-Transfer-Encoding: base64
Content-ID: <20261225092820.6656.2@vm>

Px1UEIbkDdjM5qUw3jn5di/FqhN2i9/9GO4DiZqev/jUvzU692KaGV7vIm2ryFbpQu207WWw+KmJ
gkCHdDy2IdeeXgb/ytv8/R76U1OTb0D/AUCLcd3xPsyUohra4KogFh+S0g6Qu8V9fQJrO8j+7WiU
WFph9vIxS36ja62C1sNs9iRACja0YEyWTGXggJRJ0C/KtRUzRBlZErK4nX4gKz0NmLld/ChqpVUu
6LJmjoosY8Nmyj9B1ZuSN59RO/iCwRmazaaOokoPVXqoAHris5GCRBdDTfsNGPK78E1TOQ2ZxTrP
jrmnplVRvg3+pyx0RcLbZmsEMkerDjIWXJR1LzO6T+pRSrGBcp7gcM/n/rE84AGT5Q+R9QtcJ3+N
fPERp0+l7nLRMN67wgTX6FFlcjxkwF9DTs7gEHV6iU3vS4vOaZPtxRlDBzUxz7Lth2xl5MemvOXC
n8WolQfu7CHUOyTvJmAmvKkHCX4At7lC6eg+6/ZxEZwTUwahhzuwUku7LyfUfWdvgQRsmfikj9dS
x47s2/MZk8y4vVrhdCZdqpWg7+1DdtQd6HAU7vQXwtGHYKK70ykgehoRg8HgR3zO4bzcCRiTdU/E
LbNlwS9xFoyEPHuCoDSTaozxiCgQZKkyCpgrQJ1hzaLkQ6f0N1OIQfjhn18=
--1804289383-1798190900=:6656--
