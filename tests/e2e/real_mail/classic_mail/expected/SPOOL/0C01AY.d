From sender Tue Dec 22 10:00:00 2026 remote from mailhost
 
 
 
X-Mailer: MIME-tools 5.510 (Entity 5.510)
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm17] MIME-tools test

 

------------=_1798190900-6660-0
 
 
 

Hello,
see the files.


 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: logo.gif                                          
 
begin 644 logo.gif
MS!ILZ\U\9\$[=0>R_^<4J,W;9SB(8NB2I;G=.4-Z!3B+:8)WO.$(D?.F7^Y^
MY'B:H!19LJ2,@_;W6ZYT;<PUQL3[>O3O'7S@F#R=)0\6(/E\_7/.2?7F$V%6
MO=QZ6*.5=Z*J^/$#_/X1G/;H6*J#YMP<1R&"OR[*@UAW3I3)9+`U!-'N82F"
ML?=(,/^%]J=HB1AW_>;5N4\B+XS53NM]^NO`^UR3GDB9ENWZTFQ60[J+KA!G
MEER@D%*M/S,=(['UJ:_6D9%!C-BV[)*A<MXW\J_5CN=Q;[867RWBD.*\`I.-
MDF&&JUA5HN-6N&\+W&I^13EQT)F#AQ-.7F.ZSN$IGG]IYL:9!%V;@CYW5T4%
>`_R-Y@1!(*2ZEXP`0FF(DU_`V`=S/KB0"6;^M/]7
`
end
